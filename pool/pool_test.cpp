// The pool against the real databases: SQLite in a scratch file, and PostgreSQL when
// KV_POOL_TEST_PG names a server (tests/pool/with-postgres.sh starts a throw-away one).
#include "pool/pool.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "pool/pool_test_support.h"
#include "pool/process_alive.h"

namespace pool {
namespace KV_UNITY_ID {

namespace fs = std::filesystem;

// Makes `count` consecutive addresses from `first`: 1 gives node ID 02AB12000001 with serial
// 000101, and 10 gives 02AB1200000A with 00010A. The buffers hold exactly 12 and 6 digits plus the
// terminator.
std::vector<PoolAddress> Addresses(int first, int count) {
  std::vector<PoolAddress> addresses;
  for (int i = first; i < first + count; ++i) {
    char nodeId[13];
    char serial[7];
    std::snprintf(nodeId, sizeof nodeId, "02AB12%06X", i);
    // The offset of 0x100 keeps the serial unlike the last six digits of the node ID, so a mix-up
    // of the two columns would show.
    std::snprintf(serial, sizeof serial, "%06X", 0x100 + i);
    addresses.push_back({nodeId, serial});
  }
  return addresses;
}

// The owner carries the test's own process ID, so a sweep with ProcessAlive takes its reservations
// for those of a live run.
PoolOwner Owner(const std::string& run, int adapter = 0) {
  return {"station-a", adapter, run, OwnProcessId()};
}

// Gives each case an empty pool with its schema made but no range; each case imports what it
// needs. connection_ is kept so that threads, child processes and second pools can open the same
// database for themselves.
class PoolTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "sqlite") {
      std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
      std::replace(name.begin(), name.end(), '/', '-');
      // The process ID and the test name keep test programs that run at once out of each other's
      // files; what an earlier run left under the same name is removed first.
      dir_ = PoolScratchRoot() / ("kvpool-test-" + std::to_string(OwnProcessId()) + "-" + name);
      fs::remove_all(dir_);
      fs::create_directories(dir_);
    }
    std::string error;
    connection_ = MakeFreshPool(GetParam(), dir_ / "pool.db", pool_, error);
    ASSERT_EQ(error, "");
    if (connection_.empty()) {
      GTEST_SKIP() << kNoPostgresServer;
    }
  }
  void TearDown() override {
    if (!dir_.empty()) {
      std::error_code ignored;
      fs::remove_all(dir_, ignored);
    }
  }

  // The counts of one range. A range that the pool does not list comes back with only its name
  // filled in, so a case can ask about a range whose import was refused.
  RangeState StateOfRange(const std::string& range) {
    std::vector<RangeState> states;
    EXPECT_FALSE(pool_.States(states));
    for (const RangeState& state : states) {
      if (state.range == range) {
        return state;
      }
    }
    return RangeState{range};
  }

  fs::path dir_;
  std::string connection_;
  Pool pool_;
};

TEST_P(PoolTest, AnAddressWalksReservedWrittenDoneAndIsNeverHandedOutAgain) {
  ASSERT_FALSE(pool_.ImportRange("EE3360", Addresses(1, 2)));
  PoolAddress first;
  ASSERT_FALSE(pool_.Reserve("EE3360", Owner("run-1"), first));
  EXPECT_EQ(first.nodeId, "02AB12000001");
  EXPECT_EQ(first.serial, "000101");
  ASSERT_FALSE(pool_.MarkWritten(first.nodeId, Owner("run-1")));
  ASSERT_FALSE(pool_.MarkDone(first.nodeId, Owner("run-1")));

  PoolAddress second;
  // The first address is done by now, so the second run must get the next one and leave nothing
  // free.
  ASSERT_FALSE(pool_.Reserve("EE3360", Owner("run-2"), second));
  EXPECT_EQ(second.nodeId, "02AB12000002");
  RangeState state = StateOfRange("EE3360");
  EXPECT_EQ(state.free, 0);
  EXPECT_EQ(state.reserved, 1);
  EXPECT_EQ(state.done, 1);
}

TEST_P(PoolTest, ExhaustedRangeIsRefusedWithItsOwnKindAndNothingChanges) {
  ASSERT_FALSE(pool_.ImportRange("EE3360", Addresses(1, 1)));
  PoolAddress address;
  ASSERT_FALSE(pool_.Reserve("EE3360", Owner("run-1"), address));
  // Exhaustion has its own kind, which the concurrent cases below rely on to tell the normal end
  // of a range from a real failure.
  auto error = pool_.Reserve("EE3360", Owner("run-2"), address);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, PoolErrorKind::kExhausted);
  EXPECT_NE(error->message.find("EE3360"), std::string::npos) << error->message;
  // A range never imported is as empty as a used-up one.
  error = pool_.Reserve("EF3360", Owner("run-3"), address);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, PoolErrorKind::kExhausted);
  RangeState state = StateOfRange("EE3360");
  EXPECT_EQ(state.reserved, 1);
  EXPECT_EQ(state.free, 0);
}

// Takes one address through two runs: the first gives it back unwritten, the second marks it
// written and can then only leave it uncertain. From there it must not be handed out again.
TEST_P(PoolTest, ReleaseOnlyBeforeTheWriteAndUncertainAfterIt) {
  ASSERT_FALSE(pool_.ImportRange("EE3360", Addresses(1, 3)));
  PoolAddress address;
  ASSERT_FALSE(pool_.Reserve("EE3360", Owner("run-1"), address));
  ASSERT_FALSE(pool_.Release(address.nodeId, Owner("run-1")));
  PoolAddress again;
  ASSERT_FALSE(pool_.Reserve("EE3360", Owner("run-2"), again));
  EXPECT_EQ(again.nodeId, address.nodeId) << "a released address is the next one handed out";

  ASSERT_FALSE(pool_.MarkWritten(again.nodeId, Owner("run-2")));
  auto error = pool_.Release(again.nodeId, Owner("run-2"));
  ASSERT_TRUE(error) << "an address the medium holds must never become free";
  EXPECT_EQ(error->kind, PoolErrorKind::kState);
  ASSERT_FALSE(pool_.MarkUncertain(again.nodeId, Owner("run-2")));

  std::set<std::string> handedOut;
  PoolAddress next;
  // The loop ends on any error, so the count after it matters: three imported less one uncertain
  // leaves two.
  while (!pool_.Reserve("EE3360", Owner("run-3"), next)) {
    handedOut.insert(next.nodeId);
  }
  EXPECT_EQ(handedOut.size(), 2u);
  EXPECT_FALSE(handedOut.count(again.nodeId));
  std::vector<UncertainAddress> uncertain;
  ASSERT_FALSE(pool_.Uncertain(uncertain));
  ASSERT_EQ(uncertain.size(), 1u);
  EXPECT_EQ(uncertain[0].address.nodeId, again.nodeId);
  EXPECT_EQ(uncertain[0].owner.runId, "run-2");
}

TEST_P(PoolTest, StepsOnAnAddressOfAnotherRunAreRefused) {
  ASSERT_FALSE(pool_.ImportRange("EE3360", Addresses(1, 1)));
  PoolAddress address;
  ASSERT_FALSE(pool_.Reserve("EE3360", Owner("run-1"), address));
  const PoolOwner other = Owner("run-2");
  // All four steps take the same arguments, so one loop over member pointers tries each as run-2
  // on the address that run-1 holds.
  for (auto step : {&Pool::MarkWritten, &Pool::MarkDone, &Pool::Release, &Pool::MarkUncertain}) {
    auto error = (pool_.*step)(address.nodeId, other);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, PoolErrorKind::kState);
  }
  // Done only after written.
  EXPECT_TRUE(pool_.MarkDone(address.nodeId, Owner("run-1")));
  // The refused steps must also have changed nothing: the state and the owner are still those of
  // the first reservation.
  std::string state;
  PoolOwner owner;
  ASSERT_FALSE(pool_.StateOf(address.nodeId, state, owner));
  EXPECT_EQ(state, "reserved");
  EXPECT_EQ(owner.runId, "run-1");
}

TEST_P(PoolTest, AnImportOverlappingThePoolAddsNothing) {
  ASSERT_FALSE(pool_.ImportRange("EE3360", Addresses(1, 2)));
  std::vector<PoolAddress> overlapping = Addresses(10, 3);
  // The clash comes last, after three new addresses (0A to 0C), so the import has to take back or
  // hold back rows that were fine by themselves. The clash is with another range: a node ID is
  // unique in the whole pool.
  overlapping.push_back(Addresses(2, 1)[0]);
  ASSERT_TRUE(pool_.ImportRange("EF3360", overlapping));
  EXPECT_EQ(StateOfRange("EF3360").free, 0);
  // A second import into a range goes on after its last address.
  ASSERT_FALSE(pool_.ImportRange("EE3360", Addresses(5, 1)));
  PoolAddress address;
  // Addresses go out in import order, and the gap between 2 and 5 does not matter.
  for (const char* expected : {"02AB12000001", "02AB12000002", "02AB12000005"}) {
    ASSERT_FALSE(pool_.Reserve("EE3360", Owner("run-1"), address));
    EXPECT_EQ(address.nodeId, expected);
  }
}

TEST_P(PoolTest, ConcurrentReservationsNeverShareAnAddress) {
  constexpr int kAddresses = 120;
  constexpr int kWorkers = 6;
  ASSERT_FALSE(pool_.ImportRange("EE3360", Addresses(1, kAddresses)));
  // Sized before the threads start, so each worker writes only its own element and no lock is
  // needed.
  std::vector<std::vector<std::string>> taken(kWorkers);
  std::vector<std::string> failures(kWorkers);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      // Each worker opens its own connection, so the database has to keep the reservations apart,
      // not a lock inside one Pool.
      Pool own;
      if (auto error = own.Open(connection_)) {
        failures[w] = error->message;
        return;
      }
      const PoolOwner owner = Owner("run-" + std::to_string(w), w);
      PoolAddress address;
      // Each worker takes addresses until the range is exhausted. Any other error is kept as text
      // and checked after the join, on the main thread.
      for (;;) {
        auto error = own.Reserve("EE3360", owner, address);
        if (error) {
          if (error->kind != PoolErrorKind::kExhausted) {
            failures[w] = error->message;
          }
          return;
        }
        taken[w].push_back(address.nodeId);
      }
    });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  std::set<std::string> all;
  size_t count = 0;
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_EQ(failures[w], "") << "worker " << w;
    all.insert(taken[w].begin(), taken[w].end());
    count += taken[w].size();
  }
  // The total shows that no address was lost, and the equal size of the set shows that none was
  // given out twice: a duplicate would raise only the total.
  EXPECT_EQ(count, static_cast<size_t>(kAddresses));
  EXPECT_EQ(all.size(), static_cast<size_t>(kAddresses));
  EXPECT_EQ(StateOfRange("EE3360").reserved, kAddresses);
}

#ifndef _WIN32
// A child process reserves (and with `markWritten` marks written), tells the parent, and waits to
// be killed.
pid_t ReserveInChild(const std::string& connection, bool markWritten, std::string& nodeId) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    return -1;
  }
  // If fork fails, the parent's path below still works: with the write end closed there is no
  // writer left, the read finds the end of the pipe, and the result is -1.
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    // The child opens its own connection after the fork; one inherited from the parent would have
    // both processes talking over the same session.
    Pool pool;
    PoolAddress address;
    const PoolOwner owner{"station-a", 1, "run-killed", OwnProcessId()};
    if (pool.Open(connection) || pool.Reserve("EE3360", owner, address) ||
        (markWritten && pool.MarkWritten(address.nodeId, owner))) {
      // _exit skips destructors and exit handlers, so the child does not close down the parent's
      // database connection that it inherited.
      _exit(1);
    }
    if (write(pipeFds[1], address.nodeId.data(), 12) != 12) {
      _exit(1);
    }
    // The child never ends by itself: its reservation must still belong to a live process until
    // the parent kills it.
    for (;;) {
      pause();
    }
  }
  // Without this the parent would itself hold a write end, and the read would wait for ever if the
  // child exited before reporting.
  close(pipeFds[1]);
  char text[12];
  const bool told = read(pipeFds[0], text, sizeof text) == 12;
  close(pipeFds[0]);
  if (told) {
    nodeId.assign(text, sizeof text);
  }
  return told ? child : -1;
}

// Processes, not threads: SQLite's locks between processes are file locks, which threads of
// one process never contend for.
TEST_P(PoolTest, ProcessesReservingAtOnceNeverShareAnAddress) {
  constexpr int kAddresses = 90;
  constexpr int kProcesses = 5;
  ASSERT_FALSE(pool_.ImportRange("EE3360", Addresses(1, kAddresses)));
  std::vector<pid_t> children;
  std::vector<int> readEnds;
  for (int p = 0; p < kProcesses; ++p) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      Pool own;
      const PoolOwner owner{"station-a", p, "run-" + std::to_string(p), OwnProcessId()};
      PoolAddress address;
      if (own.Open(connection_)) {
        _exit(2);
      }
      for (;;) {
        auto error = own.Reserve("EE3360", owner, address);
        if (error) {
          _exit(error->kind == PoolErrorKind::kExhausted ? 0 : 3);
        }
        if (write(pipeFds[1], address.nodeId.data(), 12) != 12) {
          _exit(4);
        }
      }
    }
    // Closed before the next fork, so no later child inherits this write end. Otherwise the
    // reading below would reach the end of this pipe only after those children had exited too.
    close(pipeFds[1]);
    children.push_back(child);
    readEnds.push_back(pipeFds[0]);
  }
  std::vector<std::string> taken;
  for (int fd : readEnds) {
    char text[12];
    // Every write is one whole node ID of 12 bytes without a terminator, so reads of 12 stay
    // aligned until the child exits and the pipe ends.
    while (read(fd, text, sizeof text) == 12) {
      taken.emplace_back(text, sizeof text);
    }
    close(fd);
  }
  // Waiting comes after the pipes are drained, since a child blocked on a full pipe would never
  // exit. A status other than 0 tells the failed step: 2 for opening, 3 for a reservation error
  // other than exhaustion, 4 for the pipe.
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  EXPECT_EQ(taken.size(), static_cast<size_t>(kAddresses));
  EXPECT_EQ(std::set<std::string>(taken.begin(), taken.end()).size(),
            static_cast<size_t>(kAddresses));
}

TEST_P(PoolTest, ARunKilledBeforeOrAfterItsWriteLeavesAnUncertainAddress) {
  ASSERT_FALSE(pool_.ImportRange("EE3360", Addresses(1, 4)));
  for (bool written : {false, true}) {
    SCOPED_TRACE(written ? "killed after the write" : "killed before the write");
    std::string lost;
    pid_t child = ReserveInChild(connection_, written, lost);
    ASSERT_GT(child, 0);
    // A live run's reservation is left alone.
    std::vector<UncertainAddress> found;
    ASSERT_FALSE(pool_.SweepDeadRuns("station-a", ProcessAlive, found));
    EXPECT_TRUE(found.empty());
    // SIGKILL cannot be caught, so the child has no chance to release or mark its address.
    kill(child, SIGKILL);
    // The child must be reaped before the sweep: until then it remains as a zombie, for which kill
    // with signal 0 still succeeds, and ProcessAlive would call it running.
    waitpid(child, nullptr, 0);
    // Another station's sweep does not judge this station's processes.
    ASSERT_FALSE(pool_.SweepDeadRuns("station-b", ProcessAlive, found));
    EXPECT_TRUE(found.empty());
    ASSERT_FALSE(pool_.SweepDeadRuns("station-a", ProcessAlive, found));
    // On the second pass this also shows that the address already made uncertain by the first is
    // not reported again.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].address.nodeId, lost);
    EXPECT_EQ(found[0].owner.adapter, 1);
    EXPECT_EQ(found[0].owner.runId, "run-killed");
  }
  RangeState state = StateOfRange("EE3360");
  EXPECT_EQ(state.uncertain, 2);
  EXPECT_EQ(state.free, 2) << "every address is counted in one state";
  PoolAddress address;
  std::set<std::string> handedOut;
  while (!pool_.Reserve("EE3360", Owner("run-after"), address)) {
    handedOut.insert(address.nodeId);
  }
  // The two killed children held 1 and 2, so only 3 and 4 of the four are left to hand out.
  EXPECT_EQ(handedOut, (std::set<std::string>{"02AB12000003", "02AB12000004"}));
}
#endif

// The records hold escaped quotes and an escaped line break, and the second row has an empty node
// ID and a result code other than 0; all must come back unchanged.
TEST_P(PoolTest, TraceRowsComeBackInOrder) {
  const std::vector<TraceRow> rows = {
      {"run-1", "station-a", 0, "02AB12000001", 0, "2026-12-18T01:00:00Z", R"({"a":"x,\"y\""})"},
      {"run-1", "station-a", 1, "", 1013, "2026-12-18T01:00:01Z", "{\"b\":\"line\\nbreak\"}"},
  };
  for (const TraceRow& row : rows) {
    ASSERT_FALSE(pool_.AddTrace(row));
  }
  std::vector<TraceRow> read;
  ASSERT_FALSE(pool_.Traces(read));
  ASSERT_EQ(read.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(read[i].runId, rows[i].runId);
    EXPECT_EQ(read[i].adapter, rows[i].adapter);
    EXPECT_EQ(read[i].nodeId, rows[i].nodeId);
    EXPECT_EQ(read[i].resultCode, rows[i].resultCode);
    EXPECT_EQ(read[i].record, rows[i].record);
  }
}

TEST_P(PoolTest, ADatabaseWithoutThePoolIsAWrongSchema) {
  // SQLite gets a second file that has no tables. On PostgreSQL the version in the existing schema
  // is altered instead, which does not disturb later cases because each fresh pool drops these
  // tables.
  if (GetParam() == "sqlite") {
    Pool empty;
    auto error = empty.Open("Driver=SQLite3;Database=" + DriverPath(dir_ / "empty.db") + ";");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, PoolErrorKind::kSchema);
  } else {
    OdbcConnection db;
    ASSERT_FALSE(db.Connect(connection_));
    ASSERT_FALSE(db.Execute("UPDATE kv_pool_schema SET version = '0'"));
    Pool old;
    auto error = old.Open(connection_);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, PoolErrorKind::kSchema);
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, PoolTest, testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// The three strings fail at different points: a port where no server is expected, a driver that is
// not installed, and an unknown DSN. The password key is spelt both Pwd and PWD, and the search
// for only the start of the password also catches a message that cuts it short.
TEST(PoolOpen, AnUnreachableServerOrAMissingDriverIsADatabaseErrorWithoutThePassword) {
  const std::vector<std::string> connections = {
      "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;Uid=u;Pwd=s3cret-word;",
      "Driver={No Such Driver};Database=x;PWD=s3cret-word;",
      "DSN=kv-no-such-dsn;PWD=s3cret-word;",
  };
  for (const std::string& connection : connections) {
    Pool pool;
    auto error = pool.Open(connection);
    ASSERT_TRUE(error) << connection;
    EXPECT_EQ(error->kind, PoolErrorKind::kDatabase);
    EXPECT_FALSE(error->message.empty());
    EXPECT_EQ(error->message.find("s3cret"), std::string::npos) << error->message;
  }
}

}  // namespace KV_UNITY_ID
}  // namespace pool
