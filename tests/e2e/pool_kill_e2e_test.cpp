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
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/campaign/child_process.h"
#include "tests/support/efuse_audit_check.h"
#include "tests/support/pool_gates.h"
#include "tests/support/pool_station.h"
#include "tests/support/process_run.h"

namespace KV_UNITY_ID {

constexpr int kImported = 24;
// Kills per window at most; the first that lands in it ends the window's attempts.
constexpr int kAttempts = 4;

// Where a kill left the killed run's address: its state in the pool then, and whether the
// adapter's eFuse held it. "done" is a kill that came after the run had finished the adapter.
struct KillPoint {
  std::string state;
  bool onMedium = false;

  std::string Name() const { return state + (onMedium ? ", on the eFuse" : ", not on the eFuse"); }
};

class PoolKill : public PoolStation {
 protected:
  void SetUp() override { MakePool(kImported); }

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
    for (const std::string& argument : WriteArguments({"/#", "0"})) {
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
    point.onMedium = HoldsNodeId(Medium(0), target);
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
    const ProcessOutcome next = RunPatch64(WriteArguments({"/#", "1"}));
    EXPECT_EQ(next.exitCode, 0) << next.output;
    // "Node ID pool: <node ID> (range <range>) of adapter #0, run <id>, is uncertain and never
    // handed out again"
    const size_t report =
        next.output.find(AddressOf(target).nodeId + " (range " + kRange + ") of adapter #0, run ");
    const bool lost = point.state == "reserved" || point.state == "written";
    EXPECT_EQ(report != std::string::npos &&
                  next.output.find("is uncertain and never handed out again", report) !=
                      std::string::npos,
              lost)
        << next.output;
    EXPECT_EQ(StateOf(target), lost ? "uncertain" : "done");
    const Bytes nextImage = Medium(1);
    int nextAddresses = 0;
    for (int n = 0; n < kImported; ++n) {
      const std::string state = StateOf(n);
      if (state == "free") {
        EXPECT_FALSE(HoldsNodeId(Medium(0), n) || HoldsNodeId(nextImage, n))
            << "a free address is on an adapter: " << n;
      }
      if (HoldsNodeId(nextImage, n)) {
        ++nextAddresses;
        EXPECT_NE(n, target) << "handed out again";
        EXPECT_EQ(state, "done") << "the next run's address " << n;
      }
    }
    EXPECT_EQ(nextAddresses, 1);
    ExpectEveryAddressCounted();
    EXPECT_EQ(Range().reserved + Range().written, 0);
    const ProcessOutcome shown =
        RunProcess(KV_KVPOOL_PATH, {"show", connection_}, root_.Path(), {}, root_.Path() / "show");
    EXPECT_EQ(shown.exitCode, 0) << shown.errors;
    const std::string listed = std::string("uncertain ") + kRange + " " + AddressOf(target).nodeId;
    EXPECT_EQ(shown.output.find(listed) != std::string::npos, lost) << shown.output;
    ExpectNoEfuseViolations(Station());
  }
};

TEST_P(PoolKill, AKilledRunsAddressIsReportedUncertainAndNeverHandedOutAgain) {
  std::map<std::string, int> hits;
  for (const std::string window : {"reserved", "written"}) {
    for (int attempt = 0; attempt < kAttempts && hits[window] == 0; ++attempt) {
      SCOPED_TRACE("held in " + window + ", attempt " + std::to_string(attempt));
      InitStation(2);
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
  if (GetParam() != "sqlite") {
    EXPECT_GE(hits["reserved"], 1);
    EXPECT_GE(hits["written"], 1);
  } else if (!WindowsEditionUnderTest()) {
    // The Windows edition's CFG lock (LockFileEx under Wine) is not the lock the test takes.
    EXPECT_GE(hits["written"], 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, PoolKill, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace KV_UNITY_ID
