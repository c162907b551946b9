// A pool that says no while patch64 runs, with the emulated station as the hardware: a range
// that runs out in the middle of a run refuses the adapter that finds it empty before anything
// is programmed on it (both its media as they were) and reserves nothing for it; a pool that
// refuses to mark an address written fails the adapter with E_PG_POOL_UNAVAILABLE, and the
// address, which its eFuse holds, is never handed out again.
// KV_POOL_TEST_PG names a PostgreSQL server (tests/pool/with-postgres.sh); without it only the
// SQLite cases run.
#include <gtest/gtest.h>

#include <string>

#include "pool/odbc.h"
#include "tests/support/efuse_audit_check.h"
#include "tests/support/pool_station.h"

namespace KV_UNITY_ID {

using PoolRefusal = PoolStation;

// Two adapters in one run, one address left: the first adapter gets it, the second is refused.
TEST_P(PoolRefusal, ARangeThatRunsOutMidRunProgramsNothingOnTheRefusedAdapter) {
  MakePool(1);
  if (HasFatalFailure() || IsSkipped()) {
    return;
  }
  InitStation(2);
  const Bytes efuse = Medium(1);
  const Bytes eeprom = Medium(1, "eeprom.bin");
  const std::string cfg = CfgText();
  const ProcessOutcome run = RunPatch64(WriteArguments({"/all"}));
  EXPECT_NE(run.exitCode, 0) << run.output;
  const std::string log = ReadPatch64Text(Work() / "patch.log");
  EXPECT_NE(log.find(std::string("no free address left in range ") + kRange), std::string::npos)
      << log;
  EXPECT_NE(log.find("E_PG_POOL_EXHAUSTED"), std::string::npos) << log;
  EXPECT_TRUE(HoldsNodeId(Medium(0), 0));
  EXPECT_EQ(StateOf(0), "done");
  EXPECT_EQ(Medium(1), efuse) << "the refused adapter's eFuse was programmed";
  EXPECT_EQ(Medium(1, "eeprom.bin"), eeprom) << "the refused adapter's EEPROM was programmed";
  EXPECT_EQ(CfgText(), cfg) << "the pool's run rewrote the CFG's node ID";
  const pool::RangeState range = Range();
  EXPECT_EQ(range.done, 1);
  EXPECT_EQ(range.reserved + range.written + range.uncertain, 0);
  ExpectEveryAddressCounted();
  ExpectNoEfuseViolations(Station());
}

// The database refuses the step to written (a trigger of the test's own): the burn is done, so
// the address counts as possibly held and ends uncertain, never free.
TEST_P(PoolRefusal, ARefusedWriteMarkFailsTheAdapterAndLeavesItsAddressUncertain) {
  MakePool(4);
  if (HasFatalFailure() || IsSkipped()) {
    return;
  }
  pool::OdbcConnection db;
  ASSERT_FALSE(db.Connect(connection_));
  if (db.Dialect() == pool::OdbcDialect::kSqlite) {
    ASSERT_FALSE(
        db.Execute("CREATE TRIGGER kv_test_refuse_written BEFORE UPDATE OF state ON"
                   " kv_pool_address WHEN NEW.state = 'written'"
                   " BEGIN SELECT RAISE(ABORT, 'the test refuses written'); END"));
  } else {
    ASSERT_FALSE(
        db.Execute("CREATE OR REPLACE FUNCTION kv_test_refuse_written() RETURNS trigger"
                   " LANGUAGE plpgsql AS $$ BEGIN"
                   " RAISE EXCEPTION 'the test refuses written'; END $$"));
    ASSERT_FALSE(
        db.Execute("CREATE TRIGGER kv_test_refuse_written BEFORE UPDATE ON"
                   " kv_pool_address FOR EACH ROW WHEN (NEW.state = 'written')"
                   " EXECUTE FUNCTION kv_test_refuse_written()"));
  }
  InitStation(1);
  const ProcessOutcome run = RunPatch64(WriteArguments({"/#", "0"}));
  EXPECT_EQ(run.exitCode, 192) << run.output;
  EXPECT_NE(run.output.find("Node ID pool write mark failed"), std::string::npos) << run.output;
  EXPECT_NE(ReadPatch64Text(Work() / "patch.log").find("E_PG_POOL_UNAVAILABLE"), std::string::npos);
  EXPECT_TRUE(HoldsNodeId(Medium(0), 0));
  EXPECT_EQ(StateOf(0), "uncertain");
  const pool::RangeState range = Range();
  EXPECT_EQ(range.uncertain, 1);
  EXPECT_EQ(range.reserved + range.written + range.done, 0);
  ExpectEveryAddressCounted();
}

INSTANTIATE_TEST_SUITE_P(Databases, PoolRefusal, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace KV_UNITY_ID
