// kill -9 of a patch64 run that took its node ID from the shared pool, with the emulated
// station as the hardware: killed between the reservation and the write (the pool has the
// address reserved), or between the write and the completion (written). The next start on
// that station reports the address as uncertain, never hands it out again, and every imported
// address is still counted in exactly one state, as kvpool shows.
//
// The kill lands in its window through the locks the run itself waits for, never a delay (see
// tests/support/pool_gates.h): on PostgreSQL the run is let through its pool steps one at a
// time, so both windows are hit every time; on SQLite see HoldSqliteRun.
// KV_POOL_TEST_PG names a PostgreSQL server (tests/pool/with-postgres.sh); without it only the
// SQLite cases run.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pool/odbc.h"
#include "pool/pool.h"
#include "tests/campaign/child_process.h"
#include "tests/support/efuse_audit_check.h"
#include "tests/support/pool_gates.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The range is named after the CFG file the run programs from.
constexpr const char* kCfgFile = "EF3330vB.cfg";
constexpr const char* kRange = "EF3330vB";
const std::string kCfgText =
    "NODEID = 02 4B 56 00 00 10\nSN = 00 00 10\nVID = 3A 7E\nVERSION_INFO = 1.019\n";
// eFuse and EEPROM: after the eFuse is burnt and the address marked written, the EEPROM is
// still to be programmed before the address is done.
constexpr const char* kAdapterSpec = "chip=KVL3330AM,eeprom=93c56";
constexpr int kImported = 24;
// Kills per window at most; the first that lands in it ends the window's attempts.
constexpr int kAttempts = 4;

// The pool's n-th address: node ID 02 4B 56 00 02 nn, serial number 0002nn.
pool::PoolAddress AddressOf(int n) {
  char nodeId[13];
  char serial[7];
  std::snprintf(nodeId, sizeof nodeId, "024B560002%02X", n);
  std::snprintf(serial, sizeof serial, "0002%02X", n);
  return {nodeId, serial};
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), {});
}

bool Holds(const Bytes& image, const Bytes& part) {
  return std::search(image.begin(), image.end(), part.begin(), part.end()) != image.end();
}

// Whether `image` holds address n's node ID (the serial number follows it in every burn).
bool HoldsNodeId(const Bytes& image, int n) {
  return Holds(image, {0x02, 0x4B, 0x56, 0x00, 0x02, static_cast<uint8_t>(n)});
}

// Where a kill left the killed run's address: its state in the pool then, and whether the
// adapter's eFuse held it. "done" is a kill that came after the run had finished the adapter.
struct KillPoint {
  std::string state;
  bool onMedium = false;

  std::string Name() const { return state + (onMedium ? ", on the eFuse" : ", not on the eFuse"); }
};

class PoolKill : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "sqlite") {
      connection_ = "Driver=SQLite3;Database=" + (root_.Path() / "pool.db").generic_string() +
                    ";Timeout=60000;";
    } else {
      const char* server = std::getenv("KV_POOL_TEST_PG");
      if (server == nullptr) {
        GTEST_SKIP() << "KV_POOL_TEST_PG is not set (tests/pool/with-postgres.sh sets it)";
      }
      connection_ = server;
      pool::OdbcConnection db;
      ASSERT_FALSE(db.Connect(connection_));
      ASSERT_FALSE(
          db.Execute("DROP TABLE IF EXISTS kv_pool_trace, kv_pool_address, kv_pool_schema"));
    }
    ASSERT_FALSE(pool_.Open(connection_, true));
    ASSERT_FALSE(pool_.CreateSchema());
    std::vector<pool::PoolAddress> addresses;
    for (int n = 0; n < kImported; ++n) {
      addresses.push_back(AddressOf(n));
    }
    ASSERT_FALSE(pool_.ImportRange(kRange, addresses));
    fs::create_directories(Work());
    std::ofstream(Work() / kCfgFile, std::ios::binary) << kCfgText;
    std::ofstream(Work().parent_path() / "KvPGtoolUI.cfg", std::ios::binary)
        << "GUI_MODE=0\nPOOL=" << connection_ << "\n";
  }

  fs::path Station() const { return root_.Path() / "station"; }
  fs::path Work() const { return root_.Path() / "work" / "x64"; }
  Bytes Efuse(int adapter) const {
    return ReadBytes(Station() / "adapters" / std::to_string(adapter) / "efuse.bin");
  }

  void InitStation() {
    fs::remove_all(Station());
    const ProcessOutcome made = RunProcess(
        KV_KVSIM_PATH,
        {"init", Station().string(), "--adapter", kAdapterSpec, "--adapter", kAdapterSpec},
        root_.Path(), {}, root_.Path() / "kvsim.txt");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  std::vector<std::string> Arguments(int adapter) const {
    return {"/efuse", "/w", "/#", std::to_string(adapter), "/log", "/dbgmsg", "10"};
  }

  std::string StateOf(int n) {
    std::string state;
    pool::PoolOwner owner;
    EXPECT_FALSE(pool_.StateOf(AddressOf(n).nodeId, state, owner));
    return state;
  }
  // The address the next reservation takes: the range's first free one.
  int NextFree() {
    for (int n = 0; n < kImported; ++n) {
      if (StateOf(n) == "free") {
        return n;
      }
    }
    ADD_FAILURE() << "the range has no free address left";
    return -1;
  }

  // Starts a run on adapter 0, holds it in `window` ("reserved" or "written") as described at
  // the top, and kills its process group there; `target` is the address it reserves.
  KillPoint KillIn(const std::string& window, int target) {
    std::optional<PoolStepper> stepper;
    if (GetParam() != "sqlite") {
      stepper.emplace(connection_);
    }
    const Program patch64 = Patch64Program();
    std::vector<std::string> arguments(patch64.command.begin() + 1, patch64.command.end());
    for (const std::string& argument : Arguments(0)) {
      arguments.push_back(argument);
    }
    ChildProcess run(patch64.command.front(), arguments, Work(), {"KVL_SIM=" + Station().string()},
                     root_.Path() / "killed.txt");
    EXPECT_TRUE(run.Started());
    std::optional<PoolWriteLock> poolLock;
    if (stepper) {
      // Through the reservation, and for the written window the write mark.
      while (StateOf(target) != window && stepper->Step(run)) {
      }
    } else {
      poolLock.emplace(connection_);
      HoldSqliteRun(window, run, target, *poolLock);
    }
    KillPoint point{StateOf(target), false};
    run.SignalGroup(SIGKILL);
    run.Wait();
    // The run stopped at its next pool step at the latest: what its adapter holds now is what
    // it held when the state above was read.
    point.onMedium = HoldsNodeId(Efuse(0), target);
    return point;
  }

  // SQLite keeps no queue (every waiter retries on its own), so the run cannot be let through
  // one step: the test takes the write lock the moment it may, and the run cannot take its next
  // pool step while the test holds it. The written window is entered through the CFG lock,
  // which the run lets go just after its write mark, while its EEPROM is still to be
  // programmed. The reserved window has no lock of its own (the CFG lock is taken before the
  // reservation and let go after the write mark): the test takes the write lock once it sees
  // the reservation, and only the burn between the two pool steps gives it the time to, which a
  // busy machine may not; so that window is counted there, not required.
  void HoldSqliteRun(const std::string& window, ChildProcess& run, int target,
                     PoolWriteLock& poolLock) {
    CfgLock cfgLock(Work() / kCfgFile);
    if (!cfgLock.SeenHeld(run)) {
      poolLock.Take();
      return;
    }
    if (window == "written") {
      cfgLock.Take();
    }
    while (!poolLock.Held() && run.Running()) {
      const std::string state = poolLock.StateOf(AddressOf(target).nodeId);
      if (window == "written" || (!state.empty() && state != "free")) {
        poolLock.TryTake();
      }
    }
    if (!poolLock.Held()) {
      poolLock.Take();
    }
  }

  // The invariants after a kill at `point`, checked with the next start on the station (on
  // its other adapter): the killed run's address is reported and uncertain, the next run gets
  // another one, and every imported address is in exactly one state.
  void ExpectAccountedFor(const KillPoint& point, int target) {
    if (point.state == "written") {
      EXPECT_TRUE(point.onMedium) << "written before the eFuse held it";
    }
    const ProcessOutcome next =
        RunProcess(Patch64Program(), Arguments(1), Work(), {"KVL_SIM=" + Station().string()},
                   root_.Path() / "next.txt");
    EXPECT_EQ(next.exitCode, 0) << next.output;
    const std::string report = AddressOf(target).nodeId + " (range " + kRange + ") of adapter #0";
    const bool lost = point.state == "reserved" || point.state == "written";
    EXPECT_EQ(next.output.find(report) != std::string::npos, lost) << next.output;
    EXPECT_EQ(StateOf(target), lost ? "uncertain" : "done");
    const Bytes nextImage = Efuse(1);
    EXPECT_FALSE(HoldsNodeId(nextImage, target)) << "handed out again";
    for (int n = 0; n < kImported; ++n) {
      const std::string state = StateOf(n);
      if (state == "free") {
        EXPECT_FALSE(HoldsNodeId(Efuse(0), n) || HoldsNodeId(nextImage, n))
            << "a free address is on an adapter: " << n;
      }
      if (HoldsNodeId(nextImage, n)) {
        EXPECT_EQ(state, "done") << "the next run's address " << n;
      }
    }
    std::vector<pool::RangeState> states;
    ASSERT_FALSE(pool_.States(states));
    ASSERT_EQ(states.size(), 1u);
    const pool::RangeState& range = states[0];
    EXPECT_EQ(range.free + range.reserved + range.written + range.done + range.uncertain,
              kImported);
    EXPECT_EQ(range.reserved + range.written, 0);
    const ProcessOutcome shown =
        RunProcess(KV_KVPOOL_PATH, {"show", connection_}, root_.Path(), {}, root_.Path() / "show");
    EXPECT_EQ(shown.exitCode, 0) << shown.errors;
    const std::string listed = std::string("uncertain ") + kRange + " " + AddressOf(target).nodeId;
    EXPECT_EQ(shown.output.find(listed) != std::string::npos, lost) << shown.output;
    ExpectNoEfuseViolations(Station());
  }

  TempDir root_;
  std::string connection_;
  pool::Pool pool_;
};

TEST_P(PoolKill, AKilledRunsAddressIsReportedUncertainAndNeverHandedOutAgain) {
  std::map<std::string, int> hits;
  for (const std::string window : {"reserved", "written"}) {
    for (int attempt = 0; attempt < kAttempts && hits[window] == 0; ++attempt) {
      SCOPED_TRACE("held in " + window + ", attempt " + std::to_string(attempt));
      InitStation();
      const int target = NextFree();
      ASSERT_GE(target, 0);
      const KillPoint point = KillIn(window, target);
      std::printf("[kill] %s: held for %s, killed with its address %s\n", GetParam().c_str(),
                  window.c_str(), point.Name().c_str());
      ++hits[point.state];
      ExpectAccountedFor(point, target);
      ASSERT_FALSE(HasFatalFailure());
    }
  }
  std::printf(
      "[kill] %s: %d kill(s) between reservation and write, %d between write and "
      "completion, %d after completion\n",
      GetParam().c_str(), hits["reserved"], hits["written"], hits["done"]);
  EXPECT_GE(hits["written"], 1);
  if (GetParam() != "sqlite") {
    EXPECT_GE(hits["reserved"], 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, PoolKill, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace KV_UNITY_ID
