/*
 * Exercises the kvpool commands and the counting of a CFG file's addresses. A table drives
 * CfgRangeAddresses directly, with no database. The other tests share a fixture that gives each
 * one its own folder and SQLite connection string, runs commands in-process through RunKvpool and
 * keeps only what the last one printed. Tests that need a pool run the create command first, then
 * open the same database through pool::Pool to add the records and states that a later command has
 * to report.
 */
#include "tools/kvpool_cli.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pool/pool.h"
#include "pool/pool_test_support.h"
#include "pool/process_alive.h"
#include "tools/kvpool_range.h"

namespace kvtools {
namespace KV_UNITY_ID {

namespace fs = std::filesystem;

// One CFG text with the limit and partial flag passed to CfgRangeAddresses, and the addresses it
// must yield.
struct RangeCase {
  const char* name;
  const char* cfg;
  size_t limit;
  bool partial;
  std::vector<std::string> nodeIds;  // empty: refused
  // Runs parallel to nodeIds, so both need the same length; an entry is "" where the CFG text has
  // no SN line.
  std::vector<std::string> serials;
};

TEST(CfgRangeAddresses, CountsFromNodeIdToEndIdAsTheWriteBackDoes) {
  // Two rows are easy to misread. In "ends before the prefix wraps" the ENDID lies beyond the
  // wrap, so counting from FEFFFD stops after FEFFFE, because FEFFFF is the last ID of its prefix.
  // In "carries" both numbers count in hex: 0000FF is followed by 000100, and serial 12345F by
  // 123460.
  const RangeCase cases[] = {
      {"carries",
       "NODEID = 02 AB 12 00 00 FE\nENDID = 02 AB 12 00 01 01\nSN = 12 34 5F\n",
       10,
       false,
       {"02AB120000FE", "02AB120000FF", "02AB12000100", "02AB12000101"},
       {"12345F", "123460", "123461", "123462"}},
      {"ends before the prefix wraps",
       "nodeid = 02 AB 12 FE FF FD\nENDID = 02 AB 12 FF 00 05\n",
       10,
       false,
       {"02AB12FEFFFD", "02AB12FEFFFE"},
       {"", ""}},
      {"comments and other lines",
       "VERSION = 1.019\nNODEID = 02 AB 12 00 00 01; next\n"
       "STARTID = 02 AB 12 00 00 00\nENDID = 02 AB 12 00 00 01\n",
       10,
       false,
       {"02AB12000001"},
       {""}},
      {"first N with --count",
       "NODEID = 02 AB 12 00 00 01\nENDID = 02 AB 12 FF FF FF\n",
       2,
       true,
       {"02AB12000001", "02AB12000002"},
       {"", ""}},
      {"larger than the limit",
       "NODEID = 02 AB 12 00 00 01\nENDID = 02 AB 12 FF FF FF\n",
       2,
       false,
       {},
       {}},
      {"nothing left before the wrap",
       "NODEID = 02 AB 12 FE FF FF\nENDID = 02 AB 12 FF 00 05\n",
       10,
       false,
       {},
       {}},
      {"no ENDID", "NODEID = 02 AB 12 00 00 01\n", 10, false, {}, {}},
      {"past its ENDID",
       "NODEID = 02 AB 12 00 00 09\nENDID = 02 AB 12 00 00 01\n",
       10,
       false,
       {},
       {}},
      {"malformed SN",
       "NODEID = 02 AB 12 00 00 01\nENDID = 02 AB 12 00 00 01\nSN = 12 34\n",
       10,
       false,
       {},
       {}},
      {"group address",
       "NODEID = 03 AB 12 00 00 01\nENDID = 03 AB 12 00 00 02\n",
       10,
       false,
       {},
       {}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<pool::PoolAddress> addresses;
    std::string error;
    const bool ok = CfgRangeAddresses(c.cfg, c.limit, c.partial, addresses, error);
    // A refusal must also explain itself, so an empty error text fails the case. The contents of
    // addresses aren't checked here, as they mean nothing after a false return.
    if (c.nodeIds.empty()) {
      EXPECT_FALSE(ok);
      EXPECT_FALSE(error.empty());
      continue;
    }
    ASSERT_TRUE(ok) << error;
    // The sizes must match before the loop below indexes both expected lists. Being an ASSERT, a
    // mismatch ends the whole test, later cases included.
    ASSERT_EQ(addresses.size(), c.nodeIds.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
      EXPECT_EQ(addresses[i].nodeId, c.nodeIds[i]);
      EXPECT_EQ(addresses[i].serial, c.serials[i]);
    }
  }
}

// Gives each test an empty folder and a connection string to a database in it. The pool itself
// doesn't exist until the test runs the create command.
class KvpoolTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process ID and the test name together keep test programs running at the same time out of
    // each other's folders.
    dir_ =
        pool::PoolScratchRoot() / ("kvpool-cli-" + std::to_string(pool::OwnProcessId()) + "-" +
                                   testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process IDs are used again, so a folder left by an earlier run could bear this name; its old
    // pool.db would make the create command start from a database that isn't empty.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    connection_ =
        "Driver=SQLite3;Database=" + pool::DriverPath(dir_ / "pool.db") + ";Timeout=60000;";
  }
  void TearDown() override {
    // With an error code remove_all reports failure without throwing, so a file still held open
    // can't turn a passed test into a failed one.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // Empties both streams first, so out_ and err_ hold the text of this command alone. A test must
  // read them before its next Run.
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunKvpool(args, out_, err_);
  }
  std::string WriteCfg(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned. Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  fs::path dir_;
  std::string connection_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(KvpoolTest, ImportsACfgRangeOnceAndShowsItsStates) {
  ASSERT_EQ(Run({"create", connection_}), 0) << err_.str();
  const std::string cfg = WriteCfg(
      "EE3360.cfg", "NODEID = 02 AB 12 00 00 01\nENDID = 02 AB 12 00 00 03\nSN = 00 00 0F\n");
  ASSERT_EQ(Run({"import", connection_, cfg}), 0) << err_.str();
  EXPECT_NE(out_.str().find("Imported 3 address(es) 02AB12000001..02AB12000003 into range EE3360"),
            std::string::npos)
      << out_.str();
  // The same addresses again: refused as a whole, whatever the range.
  EXPECT_EQ(Run({"import", connection_, cfg, "--range", "other"}), 1);
  EXPECT_NE(err_.str().find("nothing imported"), std::string::npos) << err_.str();

  // The pool calls return something that tests false on success, hence ASSERT_FALSE. One address
  // goes through reserved and written to uncertain, in that order and under the same owner, which
  // leaves two of the three free.
  pool::Pool pool;
  ASSERT_FALSE(pool.Open(connection_));
  pool::PoolAddress address;
  const pool::PoolOwner owner{"station-a", 2, "run-1", pool::OwnProcessId()};
  ASSERT_FALSE(pool.Reserve("EE3360", owner, address));
  EXPECT_EQ(address.serial, "00000F");
  ASSERT_FALSE(pool.MarkWritten(address.nodeId, owner));
  ASSERT_FALSE(pool.MarkUncertain(address.nodeId, owner));

  ASSERT_EQ(Run({"show", connection_}), 0) << err_.str();
  // The time can't be known beforehand, so the expected text borrows it from the output:
  // everything after the last space, line end included. That works only while the uncertain line
  // comes last and its time holds no space.
  EXPECT_EQ(out_.str(),
            "range free reserved written done uncertain\n"
            "EE3360 2 0 0 0 1\n"
            "uncertain EE3360 02AB12000001 serial 00000F station station-a adapter 2 run run-1 "
            "since " +
                out_.str().substr(out_.str().rfind(' ') + 1));
}

TEST_F(KvpoolTest, TraceCsvQuotesWhatTheRecordsHold) {
  ASSERT_EQ(Run({"create", connection_}), 0) << err_.str();
  pool::Pool pool;
  ASSERT_FALSE(pool.Open(connection_));
  // This record holds commas and quotes, so its CSV field must be quoted with each inner quote
  // doubled: \"b\" becomes \""b\"". The second record has no node ID and a plain {}, which must
  // come out as an empty field and an unquoted one.
  ASSERT_FALSE(pool.AddTrace({"run-1", "station-a", 0, "02AB12000001", 0, "2026-12-18T01:00:00Z",
                              R"({"argv":["patch64","/w"],"note":"a, \"b\""})"}));
  ASSERT_FALSE(pool.AddTrace({"run-1", "station-a", 1, "", 1013, "2026-12-18T01:00:01Z", "{}"}));
  const std::string file = (dir_ / "trace.csv").string();
  ASSERT_EQ(Run({"trace-csv", connection_, file}), 0) << err_.str();
  // Read in binary so that the \r\n line ends are compared as written, on Windows too.
  std::ifstream in(file, std::ios::binary);
  std::stringstream csv;
  csv << in.rdbuf();
  EXPECT_EQ(csv.str(),
            "run_id,station,adapter,node_id,result_code,recorded_at,record\r\n"
            "run-1,station-a,0,02AB12000001,0,2026-12-18T01:00:00Z,"
            R"("{""argv"":[""patch64"",""/w""],""note"":""a, \""b\""""}")"
            "\r\n"
            "run-1,station-a,1,,1013,2026-12-18T01:00:01Z,{}\r\n");
}

TEST_F(KvpoolTest, FailuresNameTheFaultAndNeverThePassword) {
  // A valid CFG file, so that the import from the unreachable server can fail only on the
  // connection.
  const std::string cfg =
      WriteCfg("EE3360.cfg", "NODEID = 02 AB 12 00 00 01\nENDID = 02 AB 12 00 00 03\n");
  const std::string unreachable =
      "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;Uid=u;Pwd=s3cret;";
  // No case runs the create command, so connection_ leads to a database without a pool. The import
  // of missing.cfg must still complain about the file, and a count of 0 is bad usage (2), not a
  // failure (1).
  const struct {
    std::vector<std::string> args;
    int code;
    const char* says;
  } cases[] = {
      {{"show", unreachable}, 1, "Pwd=****"},
      {{"import", unreachable, cfg}, 1, "Pwd=****"},
      {{"show", connection_}, 1, "holds no pool"},
      {{"import", connection_, cfg, "--count", "0"}, 2, "bad option"},
      {{"import", connection_, (dir_ / "missing.cfg").string()}, 1, "cannot read"},
      {{"frobnicate"}, 2, "unknown command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(Run(c.args), c.code);
    EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
    // Checked for every case, though only the first two carry a password; there the masked
    // Pwd=**** must appear in its place.
    EXPECT_EQ(err_.str().find("s3cret"), std::string::npos) << err_.str();
  }
}

}  // namespace KV_UNITY_ID
}  // namespace kvtools
