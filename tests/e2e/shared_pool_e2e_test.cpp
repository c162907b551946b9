// The shared node-ID pool through the real patch64 on emulated stations: eight processes on two
// stations (four adapters each) take addresses from one pool at once, round after round, and
// every adapter gets its own node ID and serial number, which the pool records as done. A pool
// that cannot be used, or has no address left, refuses the run with its code before anything
// is programmed or reserved, and a password in the connection string is never shown.
// KV_POOL_TEST_PG names a PostgreSQL server (tests/pool/with-postgres.sh); without it only the
// SQLite cases run. The same cases drive the Windows edition's patch64.exe under Wine
// (tests/wine/run-wine-e2e.sh), which reaches the same database as this test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "pool/odbc.h"
#include "pool/pool.h"
#include "pool/pool_test_support.h"
#include "tests/support/efuse_audit_check.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int kStations = 2;
constexpr int kAdaptersPerStation = 4;
constexpr int kProcesses = kStations * kAdaptersPerStation;
constexpr int kRounds = 3;
// The range is named after the CFG file the run programs from.
constexpr const char* kCfgFile = "EF3330vB.cfg";
constexpr const char* kRange = "EF3330vB";
// The CFG's own node ID and serial number, which the pool's replace.
const std::string kCfgText =
    "NODEID = 02 4B 56 00 00 10\nSN = 00 00 10\nVID = 3A 7E\nVERSION_INFO = 1.019\n";
constexpr const char* kPassword = "s3cret-word";

// The pools' connection strings are the same text for both editions: under Wine, patch64.exe's
// odbc32 hands it to the host's unixODBC, whose drivers (named as in its odbcinst.ini) run
// inside the process. So the SQLite driver opens the file by its host path (a Z:\ path would
// name a new file in the working folder) and locks it with the host's file locks, the ones this
// test and the Linux edition take.
using pool::SqlitePoolConnection;

// The cases' names end in the database's.
std::string DatabaseName(const testing::TestParamInfo<std::string>& info) {
  return info.param;
}

struct Outcome {
  int exitCode = -1;
  std::string console;
  std::string log;
};

// The pool's n-th address: node ID 02 4B 56 00 01 nn, serial number 0001nn.
pool::PoolAddress AddressOf(int n) {
  char nodeId[13];
  char serial[7];
  std::snprintf(nodeId, sizeof nodeId, "024B560001%02X", n);
  std::snprintf(serial, sizeof serial, "0001%02X", n);
  return {nodeId, serial};
}

// Emulated stations and process folders.
class PoolStations : public testing::Test {
 protected:
  fs::path Station(int s) const { return root_.Path() / ("st" + std::to_string(s)); }
  // Each process has its own folder (one run at a time works in a folder).
  fs::path Work(int p) const { return root_.Path() / ("p" + std::to_string(p)) / "x64"; }
  fs::path Efuse(int s, int adapter) const {
    return Station(s) / "adapters" / std::to_string(adapter) / "efuse.bin";
  }

  void InitStation(int s, int adapters, const std::string& spec = "chip=KVL3330AM") {
    fs::remove_all(Station(s));
    std::vector<std::string> arguments{"init", Station(s).string()};
    for (int i = 0; i < adapters; ++i) {
      arguments.insert(arguments.end(), {"--adapter", spec});
    }
    const ProcessOutcome made =
        RunProcess(KV_KVSIM_PATH, arguments, root_.Path(), {}, root_.Path() / "kvsim.txt");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  // A process folder with its CFG and UI configuration (`uiPool`: its POOL line, none if empty).
  void PlaceWork(int p, const std::string& uiPool) {
    fs::create_directories(Work(p));
    std::ofstream(Work(p) / kCfgFile, std::ios::binary) << kCfgText;
    std::ofstream(Work(p).parent_path() / "KvPGtoolUI.cfg", std::ios::binary)
        << "GUI_MODE=0\n"
        << (uiPool.empty() ? "" : "POOL=" + uiPool + "\n");
  }

  Outcome Run(int p, int station, std::vector<std::string> arguments) const {
    arguments.insert(arguments.end(), {"/log", "/dbgmsg", "10"});
    const ProcessOutcome run =
        RunProcess(Patch64Program(), arguments, Work(p), {"KVL_SIM=" + Station(station).string()},
                   Work(p).parent_path() / "out.txt");
    return {run.exitCode, run.output + run.errors, ReadPatch64Text(Work(p) / "patch.log")};
  }

  Bytes ReadEfuse(int s, int adapter) const {
    std::ifstream file(Efuse(s, adapter), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
  }
  static bool Holds(const Bytes& image, const Bytes& part) {
    return std::search(image.begin(), image.end(), part.begin(), part.end()) != image.end();
  }
  // The serial number's characters as the chip holds them (UTF-16).
  static Bytes Utf16(const std::string& text) {
    Bytes bytes;
    for (char c : text) {
      bytes.insert(bytes.end(), {static_cast<uint8_t>(c), 0x00});
    }
    return bytes;
  }
  // The pool addresses an adapter holds (node ID and serial number both), by number.
  static std::vector<int> AddressesHeld(const Bytes& image, int count) {
    std::vector<int> held;
    for (int n = 0; n < count; ++n) {
      if (Holds(image, {0x02, 0x4B, 0x56, 0x00, 0x01, static_cast<uint8_t>(n)}) &&
          Holds(image, Utf16(AddressOf(n).serial))) {
        held.push_back(n);
      }
    }
    return held;
  }

  // No file of the process folders holds the password.
  void ExpectPasswordNowhere() const {
    for (const auto& entry : fs::recursive_directory_iterator(root_.Path())) {
      if (entry.is_regular_file() && entry.path().extension() != ".db") {
        EXPECT_EQ(ReadWholeFile(entry.path().string()).find(kPassword), std::string::npos)
            << entry.path();
      }
    }
  }

  TempDir root_;
};

class SharedPool : public PoolStations, public testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    std::string error;
    connection_ = pool::MakeFreshPool(GetParam(), PoolFile(), pool_, error);
    ASSERT_EQ(error, "");
    if (connection_.empty()) {
      GTEST_SKIP() << pool::kNoPostgresServer;
    }
  }

  fs::path PoolFile() const { return root_.Path() / "pool.db"; }

  void Import(int count) {
    std::vector<pool::PoolAddress> addresses;
    for (int n = 0; n < count; ++n) {
      addresses.push_back(AddressOf(n));
    }
    ASSERT_FALSE(pool_.ImportRange(kRange, addresses));
  }

  pool::RangeState RangeNow() {
    std::vector<pool::RangeState> states;
    EXPECT_FALSE(pool_.States(states));
    for (const pool::RangeState& state : states) {
      if (state.range == kRange) {
        return state;
      }
    }
    ADD_FAILURE() << "no range " << kRange;
    return {};
  }

  std::string connection_;
  pool::Pool pool_;
};

// Eight processes, one per adapter of two stations, allocate at once, three rounds on fresh
// adapters: every adapter holds its own node ID and serial number from the pool (never the
// CFG's), each is done in the pool, and the CFG files stay as they were. Half the processes
// find the pool in their UI configuration, the others are given it with /pool over a POOL
// line that names no usable pool.
TEST_P(SharedPool, EightProcessesOnTwoStationsGetDistinctAddresses) {
  constexpr int kAddresses = 64;
  Import(kAddresses);
  for (int p = 0; p < kProcesses; ++p) {
    PlaceWork(p, p % 2 == 0 ? connection_ : "Driver=SQLite3;Database=/nonexistent/no.db;");
  }
  std::set<int> handedOut;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int s = 0; s < kStations; ++s) {
      InitStation(s, kAdaptersPerStation);
    }
    std::vector<Outcome> outcomes(kProcesses);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProcesses; ++p) {
      threads.emplace_back([&, p] {
        std::vector<std::string> arguments{"/efuse", "/w", "/#",
                                           std::to_string(p % kAdaptersPerStation)};
        if (p % 2 != 0) {
          arguments.insert(arguments.end(), {"/pool", connection_});
        }
        outcomes[static_cast<size_t>(p)] = Run(p, p / kAdaptersPerStation, arguments);
      });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
    for (int p = 0; p < kProcesses; ++p) {
      const Outcome& outcome = outcomes[static_cast<size_t>(p)];
      EXPECT_EQ(outcome.exitCode, 0) << "process " << p << "\n" << outcome.console;
      const Bytes image = ReadEfuse(p / kAdaptersPerStation, p % kAdaptersPerStation);
      const std::vector<int> held = AddressesHeld(image, kAddresses);
      ASSERT_EQ(held.size(), 1u) << "process " << p << "\n" << outcome.log;
      EXPECT_TRUE(handedOut.insert(held[0]).second) << "handed out twice: " << held[0];
      EXPECT_FALSE(Holds(image, {0x02, 0x4B, 0x56, 0x00, 0x00, 0x10})) << "the CFG's node ID";
      std::string state;
      pool::PoolOwner owner;
      ASSERT_FALSE(pool_.StateOf(AddressOf(held[0]).nodeId, state, owner));
      EXPECT_EQ(state, "done");
      EXPECT_EQ(owner.adapter, p % kAdaptersPerStation);
      EXPECT_EQ(ReadWholeFile((Work(p) / kCfgFile).string()), kCfgText);
    }
    for (int s = 0; s < kStations; ++s) {
      ExpectNoEfuseViolations(Station(s));
    }
  }
  const pool::RangeState range = RangeNow();
  EXPECT_EQ(range.done, static_cast<long>(handedOut.size()));
  EXPECT_EQ(range.done, kProcesses * kRounds);
  EXPECT_EQ(range.free, kAddresses - kProcesses * kRounds);
  EXPECT_EQ(range.reserved + range.written + range.uncertain, 0);

  // One trace record per adapter per run, in each process's file and in the pool's table, the
  // same object in both, under the node ID the adapter holds.
  std::map<std::string, nlohmann::json> fileRecords;
  for (int p = 0; p < kProcesses; ++p) {
    std::istringstream lines(ReadWholeFile((Work(p) / "patch-trace.jsonl").string()));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
      ASSERT_TRUE(record.is_object()) << line;
      EXPECT_TRUE(fileRecords.emplace(record["run_id"].get<std::string>(), record).second);
    }
    EXPECT_EQ(count, kRounds) << "process " << p;
  }
  std::vector<pool::TraceRow> rows;
  ASSERT_FALSE(pool_.Traces(rows));
  ASSERT_EQ(rows.size(), fileRecords.size());
  std::set<std::string> tableNodeIds;
  for (const pool::TraceRow& row : rows) {
    SCOPED_TRACE(row.runId);
    const auto inFile = fileRecords.find(row.runId);
    ASSERT_NE(inFile, fileRecords.end());
    EXPECT_EQ(nlohmann::json::parse(row.record, nullptr, false), inFile->second);
    EXPECT_EQ(row.resultCode, 0);
    EXPECT_EQ(row.adapter, inFile->second["adapter"].get<int>());
    tableNodeIds.insert(row.nodeId);
  }
  std::set<std::string> heldNodeIds;
  for (int n : handedOut) {
    heldNodeIds.insert(AddressOf(n).nodeId);
  }
  EXPECT_EQ(tableNodeIds, heldNodeIds);
}

// The last free address goes to one adapter; the next is refused with its own code before
// anything is programmed, and nothing more is reserved.
TEST_P(SharedPool, ExhaustedPoolRefusesBeforeProgramming) {
  Import(1);
  InitStation(0, 2);
  PlaceWork(0, connection_);
  const Outcome taken = Run(0, 0, {"/efuse", "/w", "/#", "0"});
  EXPECT_EQ(taken.exitCode, 0) << taken.console;
  const Bytes before = ReadEfuse(0, 1);
  const Outcome refused = Run(0, 0, {"/efuse", "/w", "/#", "1"});
  EXPECT_EQ(refused.exitCode, 193) << refused.console;
  EXPECT_NE(refused.log.find("no free address left in range EF3330vB"), std::string::npos)
      << refused.log;
  EXPECT_NE(refused.log.find("E_PG_POOL_EXHAUSTED"), std::string::npos) << refused.log;
  EXPECT_EQ(ReadEfuse(0, 1), before) << "nothing programmed";
  const pool::RangeState range = RangeNow();
  EXPECT_EQ(range.done, 1);
  EXPECT_EQ(range.free + range.reserved + range.written + range.uncertain, 0);
}

// /cfgnchg would program the CFG file's own node ID, which the pool may have handed to
// another adapter: with a pool named it is refused before anything is programmed or reserved,
// whether the pool comes from the station's setting or from /pool.
TEST_P(SharedPool, KeepingTheCfgUnchangedIsRefusedWhereThePoolHandsOutAddresses) {
  Import(2);
  InitStation(0, 2);
  PlaceWork(0, connection_);
  const std::vector<std::vector<std::string>> runs = {
      {"/efuse", "/w", "/#", "0", "/cfgnchg"},
      {"/efuse", "/w", "/#", "1", "/cfgnchg", "/pool", connection_},
  };
  for (const std::vector<std::string>& arguments : runs) {
    const int adapter = arguments[3] == "0" ? 0 : 1;
    const Bytes before = ReadEfuse(0, adapter);
    const Outcome refused = Run(0, 0, arguments);
    EXPECT_EQ(refused.exitCode, 1) << refused.console;
    EXPECT_NE(refused.log.find("/cfgnchg would program the node ID of the CFG file"),
              std::string::npos)
        << refused.log;
    EXPECT_NE(refused.log.find("E_PG_ACTION_CONFLICT"), std::string::npos) << refused.log;
    EXPECT_EQ(ReadEfuse(0, adapter), before) << "nothing programmed";
    EXPECT_EQ(ReadWholeFile((Work(0) / kCfgFile).string()), kCfgText);
  }
  const pool::RangeState range = RangeNow();
  EXPECT_EQ(range.free, 2);
  EXPECT_EQ(range.reserved + range.written + range.done + range.uncertain, 0);
}

// A failed adapter among good ones (/all, the middle adapter's eFuse refusing to burn or busy):
// the good ones' addresses are done, and the failed one's address is never left reserved and
// is free again only when its adapter does not hold it.
TEST_P(SharedPool, FailedAdapterNeverKeepsAnAddressItMayHold) {
  constexpr int kAddresses = 16;
  Import(kAddresses);
  PlaceWork(0, connection_);
  for (const char* fault : {"efuse-busy,cmd=program", "efuse-unburnable"}) {
    SCOPED_TRACE(fault);
    InitStation(0, 3);
    const ProcessOutcome faulted =
        RunProcess(KV_KVSIM_PATH, {"fault", Station(0).string(), "1", fault}, root_.Path(), {},
                   root_.Path() / "kvsim.txt");
    ASSERT_EQ(faulted.exitCode, 0) << faulted.output;
    const pool::RangeState before = RangeNow();
    const Outcome run = Run(0, 0, {"/efuse", "/w", "/all"});
    EXPECT_NE(run.exitCode, 0) << run.console;
    for (const int adapter : {0, 2}) {
      const std::vector<int> held = AddressesHeld(ReadEfuse(0, adapter), kAddresses);
      ASSERT_EQ(held.size(), 1u) << "adapter " << adapter << "\n" << run.log;
      std::string state;
      pool::PoolOwner owner;
      ASSERT_FALSE(pool_.StateOf(AddressOf(held[0]).nodeId, state, owner));
      EXPECT_EQ(state, "done");
    }
    const pool::RangeState after = RangeNow();
    EXPECT_EQ(after.done, before.done + 2);
    EXPECT_EQ(after.reserved + after.written, 0);
    EXPECT_EQ(after.free + after.uncertain, before.free - 2) << "no address lost";
    const Bytes failed = ReadEfuse(0, 1);
    for (int n = 0; n < kAddresses; ++n) {
      std::string state;
      pool::PoolOwner owner;
      ASSERT_FALSE(pool_.StateOf(AddressOf(n).nodeId, state, owner));
      if (state == "free") {
        EXPECT_FALSE(Holds(failed, {0x02, 0x4B, 0x56, 0x00, 0x01, static_cast<uint8_t>(n)}))
            << "a free address is on the failed adapter: " << n;
      }
    }
  }
}

// A /w into the eFuse goes on into the adapter's EEPROM: both media get the one address the
// adapter reserved, and no second one is taken from the pool.
TEST_P(SharedPool, EfuseAndEepromOfOneAdapterShareOneAddress) {
  constexpr int kAddresses = 4;
  Import(kAddresses);
  InitStation(0, 1, "chip=KVL3330AM,eeprom=93c56");
  PlaceWork(0, connection_);
  const Outcome run = Run(0, 0, {"/efuse", "/w", "/#", "0"});
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_EQ(AddressesHeld(ReadEfuse(0, 0), kAddresses), std::vector<int>{0}) << run.log;
  const pool::RangeState range = RangeNow();
  EXPECT_EQ(range.done, 1);
  EXPECT_EQ(range.free, kAddresses - 1);
  EXPECT_EQ(range.reserved + range.written + range.uncertain, 0);
}

// A connection string given with /pool may hold a password: the run's trace record keeps that
// argument masked, and no file of the station holds the password.
TEST_P(SharedPool, APasswordGivenWithPoolIsMaskedInTheTrace) {
  Import(2);
  InitStation(0, 1);
  PlaceWork(0, "");
  const std::string withPassword =
      connection_ + (connection_.ends_with(';') ? "" : ";") + "PWD=" + kPassword + ";";
  const Outcome run = Run(0, 0, {"/efuse", "/w", "/#", "0", "/pool", withPassword});
  EXPECT_EQ(run.exitCode, 0) << run.console;
  const std::string trace = ReadWholeFile((Work(0) / "patch-trace.jsonl").string());
  EXPECT_NE(trace.find("=****"), std::string::npos) << trace;
  ExpectPasswordNowhere();
  std::vector<pool::TraceRow> rows;
  ASSERT_FALSE(pool_.Traces(rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].record.find("=****"), std::string::npos) << rows[0].record;
  EXPECT_EQ(rows[0].record.find(kPassword), std::string::npos) << rows[0].record;
}

INSTANTIATE_TEST_SUITE_P(Databases, SharedPool, testing::Values("sqlite", "postgresql"),
                         DatabaseName);

// The databases' own locks, held by this test as another process would hold them in the middle
// of an allocation, and met by a real run (under Wine: taken by a Linux process, honoured inside
// patch64.exe).
class SharedPoolSqlite : public SharedPool {};
class SharedPoolPostgres : public SharedPool {};

// While another process holds the SQLite pool's write lock (BEGIN IMMEDIATE, as an allocation
// does), a run takes no address: it waits out the driver's busy timeout and is refused before
// anything is programmed or reserved. Once the lock is gone the same run takes the first one.
TEST_P(SharedPoolSqlite, AHeldWriteLockKeepsARunFromReserving) {
  Import(2);
  InitStation(0, 1);
  PlaceWork(0, "");
  pool::OdbcConnection holder;
  ASSERT_FALSE(holder.Connect(connection_));
  ASSERT_FALSE(holder.Execute("BEGIN IMMEDIATE"));
  // A short wait: the lock outlasts the run whatever its pace.
  const std::vector<std::string> arguments{
      "/efuse", "/w", "/#", "0", "/pool", SqlitePoolConnection(PoolFile(), 200)};
  const Bytes before = ReadEfuse(0, 0);
  const Outcome refused = Run(0, 0, arguments);
  EXPECT_EQ(refused.exitCode, 192) << refused.console;
  EXPECT_NE(refused.log.find("Node ID pool reservation failed"), std::string::npos) << refused.log;
  EXPECT_NE(refused.log.find("database is locked"), std::string::npos) << refused.log;
  EXPECT_EQ(ReadEfuse(0, 0), before) << "nothing programmed";
  ASSERT_FALSE(holder.Execute("ROLLBACK"));
  EXPECT_EQ(RangeNow().free, 2) << "nothing reserved";

  const Outcome run = Run(0, 0, arguments);
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_EQ(AddressesHeld(ReadEfuse(0, 0), 2), std::vector<int>{0}) << run.log;
}

// While another station holds the row of the range's next address (its allocation under way),
// a run passes over it and takes the one after; the held address stays with its holder.
TEST_P(SharedPoolPostgres, ARowAnotherStationHoldsIsPassedOver) {
  Import(3);
  InitStation(0, 1);
  // A run that waited for the held row would wait for good: a bounded wait makes it a failure.
  PlaceWork(0, connection_ + "Pqopt={options='-c lock_timeout=10000'};");
  pool::OdbcConnection holder;
  ASSERT_FALSE(holder.Connect(connection_));
  ASSERT_FALSE(holder.BeginTransaction());
  pool::OdbcResult held;
  ASSERT_FALSE(holder.Execute("SELECT node_id FROM kv_pool_address WHERE node_id = ? FOR UPDATE",
                              {AddressOf(0).nodeId}, &held));
  ASSERT_EQ(held.rows.size(), 1u);
  const Outcome run = Run(0, 0, {"/efuse", "/w", "/#", "0"});
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_EQ(AddressesHeld(ReadEfuse(0, 0), 3), std::vector<int>{1}) << run.log;
  ASSERT_FALSE(holder.EndTransaction(false));
  std::string state;
  pool::PoolOwner owner;
  ASSERT_FALSE(pool_.StateOf(AddressOf(0).nodeId, state, owner));
  EXPECT_EQ(state, "free");
}

INSTANTIATE_TEST_SUITE_P(Databases, SharedPoolSqlite, testing::Values("sqlite"), DatabaseName);
INSTANTIATE_TEST_SUITE_P(Databases, SharedPoolPostgres, testing::Values("postgresql"),
                         DatabaseName);

// A pool that cannot be used (an unreachable server with a password in its connection string,
// a missing driver, a database without the pool's tables) refuses the run with
// E_PG_POOL_UNAVAILABLE before any adapter is touched, and reserves nothing; the password is
// shown masked and is found in no file of the station.
TEST_F(PoolStations, UnusablePoolIsRefusedWithNothingProgrammed) {
  struct Case {
    const char* name;
    std::string connection;
  };
  const Case cases[] = {
      {"Unreachable", std::string("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;"
                                  "Uid=u;Pwd=") +
                          kPassword + ";"},
      {"NoDriver", std::string("Driver={No Such Driver};Database=x;PWD=") + kPassword + ";"},
      {"NoSchema", SqlitePoolConnection(root_.Path() / "empty.db")},
  };
  InitStation(0, 1);
  for (const Case& c : cases) {
    for (const bool option : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (option ? " /pool" : " POOL"));
      PlaceWork(0, option ? "" : c.connection);
      const Bytes before = ReadEfuse(0, 0);
      std::vector<std::string> arguments{"/efuse", "/w", "/#", "0"};
      if (option) {
        arguments.insert(arguments.end(), {"/pool", c.connection});
      }
      const Outcome run = Run(0, 0, arguments);
      EXPECT_EQ(run.exitCode, 192) << run.console;
      EXPECT_NE(run.log.find("E_PG_POOL_UNAVAILABLE"), std::string::npos) << run.log;
      EXPECT_NE(run.log.find("Node ID pool start failed"), std::string::npos) << run.log;
      EXPECT_EQ(run.console.find(kPassword), std::string::npos) << run.console;
      EXPECT_EQ(run.log.find(kPassword), std::string::npos) << run.log;
      if (c.connection.find(kPassword) != std::string::npos) {
        EXPECT_NE(run.log.find("=****"), std::string::npos) << run.log;
      }
      EXPECT_EQ(ReadEfuse(0, 0), before) << "nothing programmed";
      EXPECT_EQ(ReadWholeFile((Work(0) / kCfgFile).string()), kCfgText);
      // Only the UI configuration, written by the test, holds it.
      fs::remove(Work(0).parent_path() / "KvPGtoolUI.cfg");
      ExpectPasswordNowhere();
    }
  }
}

}  // namespace KV_UNITY_ID
