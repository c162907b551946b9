/*
 * Checks a run's steps against a fresh pool on each database, then the two text helpers without
 * any database. The fixture makes the schema and imports eight free addresses through its own
 * admin connection, while the PoolRun under test opens a second one from the same connection
 * string. States are read back through the admin connection, so the checks see what reached the
 * database. A case must call Start before Allocate, Written or Finish.
 */
#include "pool/pool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "pool/pool_test_support.h"
#include "pool/process_alive.h"

namespace pool {
namespace KV_UNITY_ID {

namespace fs = std::filesystem;

// A fresh pool with the range EE3360 of `count` addresses, on SQLite or PostgreSQL.
class PoolRunTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "sqlite") {
      std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
      // A parameterised test's name holds a slash before its parameter, as in ".../sqlite", which
      // would otherwise nest a directory.
      std::replace(name.begin(), name.end(), '/', '-');
      dir_ = PoolScratchRoot() / ("kvpool-run-" + std::to_string(OwnProcessId()) + "-" + name);
      fs::remove_all(dir_);
      fs::create_directories(dir_);
    }
    std::string error;
    connection_ = MakeFreshPool(GetParam(), dir_ / "pool.db", admin_, error);
    ASSERT_EQ(error, "");
    // An empty connection without an error means that no server was named; a server that failed is
    // caught by the check above.
    if (connection_.empty()) {
      GTEST_SKIP() << kNoPostgresServer;
    }
    std::vector<PoolAddress> addresses;
    // One decimal digit completes each 12-digit node ID and six-digit serial, so going past 9
    // would make both too long.
    for (int i = 1; i <= 8; ++i) {
      addresses.push_back({"02AB1200000" + std::to_string(i), "00000" + std::to_string(i)});
    }
    ASSERT_FALSE(admin_.ImportRange("EE3360", addresses));
  }
  void TearDown() override {
    // Stays empty on PostgreSQL, where the next fresh pool drops the tables. The error_code keeps
    // a failed removal from throwing while admin_ still exists.
    if (!dir_.empty()) {
      std::error_code ignored;
      fs::remove_all(dir_, ignored);
    }
  }

  std::string StateOf(const std::string& nodeId) {
    std::string state;
    PoolOwner owner;
    EXPECT_FALSE(admin_.StateOf(nodeId, state, owner));
    return state;
  }

  fs::path dir_;
  std::string connection_;
  Pool admin_;
};

// Both values of `written` are tried for each outcome. A done job ends as done even without
// Written, although the pool itself refuses MarkDone on an address that is only reserved. A
// failure frees the address only when neither the outcome nor `written` points to a write.
TEST_P(PoolRunTest, TheEndOfAJobLeavesTheAddressWhereItsOutcomeSays) {
  const struct {
    AdapterOutcome outcome;
    bool written;
    const char* state;
  } cases[] = {
      {AdapterOutcome::kDone, true, "done"},
      {AdapterOutcome::kDone, false, "done"},
      {AdapterOutcome::kFailedBeforeWrite, false, "free"},
      {AdapterOutcome::kFailedBeforeWrite, true, "uncertain"},
      {AdapterOutcome::kFailedAfterWrite, false, "uncertain"},
      {AdapterOutcome::kFailedAfterWrite, true, "uncertain"},
  };
  PoolRun run;
  std::vector<UncertainAddress> found;
  ASSERT_FALSE(run.Start(connection_, "station-a", "run-1", found));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.state) + (c.written ? " after Written" : ""));
    PoolAddress address;
    ASSERT_FALSE(run.Allocate("EE3360", 3, address));
    if (c.written) {
      ASSERT_FALSE(run.Written(address, 3));
    }
    ASSERT_FALSE(run.Finish(address, 3, c.written, c.outcome));
    EXPECT_EQ(StateOf(address.nodeId), c.state);
  }
}

TEST_P(PoolRunTest, StartReportsTheReservationsOfThisStationsDeadRuns) {
  PoolAddress dead;
  PoolAddress otherStation;
  // Process id 0 is never a run's.
  ASSERT_FALSE(admin_.Reserve("EE3360", {"station-a", 1, "run-dead", 0}, dead));
  // This owner's process counts as gone too, so only the station name keeps its reservation from
  // being swept.
  ASSERT_FALSE(admin_.Reserve("EE3360", {"station-b", 1, "run-b", 0}, otherStation));
  PoolRun run;
  std::vector<UncertainAddress> found;
  ASSERT_FALSE(run.Start(connection_, "station-a", "run-2", found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].address.nodeId, dead.nodeId);
  EXPECT_EQ(found[0].owner.runId, "run-dead");
  EXPECT_EQ(StateOf(dead.nodeId), "uncertain");
  EXPECT_EQ(StateOf(otherStation.nodeId), "reserved");
  PoolAddress next;
  ASSERT_FALSE(run.Allocate("EE3360", 0, next));
  EXPECT_NE(next.nodeId, dead.nodeId);
  EXPECT_NE(next.nodeId, otherStation.nodeId);
}

INSTANTIATE_TEST_SUITE_P(Databases, PoolRunTest, testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// An empty value differs from no POOL line: "POOL=" gives an empty string, while a commented line
// or the longer key POOLS gives none.
TEST(PoolSettingOf, TakesTheWholeValueOfThePoolLine) {
  const struct {
    const char* file;
    std::optional<std::string> setting;
    bool refused;
  } cases[] = {
      {"GUI_MODE=0\n", std::nullopt, false},
      {"GUI_MODE=0\r\n  pool = DSN=line1;Uid=kv; \r\n", "DSN=line1;Uid=kv;", false},
      {"POOL=Driver={PostgreSQL Unicode};Server=db;Pwd={a;b}",
       "Driver={PostgreSQL Unicode};Server=db;Pwd={a;b}", false},
      {"; POOL=DSN=commented\nPOOLS=DSN=other\n", std::nullopt, false},
      {"POOL=\n", "", false},
      {"POOL=DSN=a\nPOOL=DSN=b\n", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    EXPECT_EQ(PoolSettingOf(c.file, error), c.setting);
    EXPECT_EQ(!error.empty(), c.refused);
  }
}

TEST(NodeIdBytesOf, ReadsTwelveHexDigitsOnly) {
  EXPECT_EQ(NodeIdBytesOf("02AB12fe00FF"),
            (std::array<uint8_t, 6>{0x02, 0xAB, 0x12, 0xFE, 0x00, 0xFF}));
  // No digits, one too few, one too many, and the right length with a letter that is not hex.
  for (const char* bad : {"", "02AB12FE00F", "02AB12FE00FF0", "02AB12FE00FG"}) {
    EXPECT_FALSE(NodeIdBytesOf(bad)) << bad;
  }
}

}  // namespace KV_UNITY_ID
}  // namespace pool
