// Test helper: the locks a patch64 run that allocates from the shared pool waits for, held by
// the test so that the run stops at a known step. Every pool step that changes an address
// waits for the pool's write lock; the CFG file's lock is held by the run from its CFG read
// (where it reserves) to its write-back (just after it marks the address written).
#ifndef TESTS_SUPPORT_POOL_GATES_H
#define TESTS_SUPPORT_POOL_GATES_H

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_lock.h"
#include "pool/odbc.h"
#include "tests/campaign/child_process.h"

// The pool's write lock on the test's own connection: SQLite's write lock, or PostgreSQL's
// table lock that lets reads through. The connection never waits for the database (SQLite's
// busy handler would sleep through what the test looks for): a busy database is an answer.
class PoolWriteLock {
 public:
  explicit PoolWriteLock(const std::string& connection) {
    EXPECT_FALSE(db_.Connect(connection));
    if (db_.Dialect() == pool::OdbcDialect::kSqlite) {
      EXPECT_FALSE(db_.Execute("PRAGMA busy_timeout = 0"));
    }
  }
  ~PoolWriteLock() { Release(); }
  PoolWriteLock(const PoolWriteLock&) = delete;
  PoolWriteLock& operator=(const PoolWriteLock&) = delete;

  // Takes it only when nobody holds it now.
  bool TryTake() {
    if (db_.Dialect() == pool::OdbcDialect::kSqlite) {
      held_ = !db_.Execute("BEGIN IMMEDIATE");
    } else {
      held_ = !db_.BeginTransaction() &&
              !db_.Execute("LOCK TABLE kv_pool_address IN EXCLUSIVE MODE NOWAIT");
      if (!held_) {
        (void)db_.EndTransaction(false);
      }
    }
    return held_;
  }
  // Waits, never asleep, while somebody holds it.
  void Take() {
    while (!TryTake()) {
      std::this_thread::yield();
    }
  }
  bool Held() const { return held_; }

  // The state of the address with `nodeId`; empty while the database is busy.
  std::string StateOf(const std::string& nodeId) {
    pool::OdbcResult result;
    if (db_.Execute("SELECT state FROM kv_pool_address WHERE node_id = ?", {nodeId}, &result) ||
        result.rows.empty() || !result.rows[0][0]) {
      return "";
    }
    return *result.rows[0][0];
  }
  void Release() {
    if (!held_) {
      return;
    }
    held_ = false;
    if (db_.Dialect() == pool::OdbcDialect::kSqlite) {
      EXPECT_FALSE(db_.Execute("ROLLBACK"));
    } else {
      EXPECT_FALSE(db_.EndTransaction(false));
    }
  }

 private:
  pool::OdbcConnection db_;
  bool held_ = false;
};

// PostgreSQL queues lock requests in order: with the test holding the table, the run's next
// wait for it comes first; a second lock the test asks for then waits behind it. Letting the
// first go lets that one transaction of the run through and no more (a statement may take
// more than one: the driver prepares it before it runs it).
class PoolStepper {
 public:
  explicit PoolStepper(const std::string& connection) : connection_(connection) {
    held_ = Locked();
  }
  ~PoolStepper() {
    if (held_ != nullptr) {
      (void)held_->db.EndTransaction(false);
    }
  }
  PoolStepper(const PoolStepper&) = delete;
  PoolStepper& operator=(const PoolStepper&) = delete;

  // Lets `run`'s next transaction on the table through, once it waits for it; false when the
  // run ended first.
  bool Step(ChildProcess& run) {
    while (WaitingOthers() == 0) {
      if (!run.Running()) {
        return false;
      }
      std::this_thread::yield();
    }
    std::unique_ptr<Holder> next = Opened();
    std::atomic<bool> granted = false;  // or refused: then the wait below ends as well
    std::thread queued([&next, &granted] {
      EXPECT_FALSE(next->db.BeginTransaction());
      EXPECT_FALSE(next->db.Execute("LOCK TABLE kv_pool_address IN EXCLUSIVE MODE"));
      granted = true;
    });
    while (!granted && Waiting("pid = CAST(? AS INTEGER)", {next->pid}) == 0) {
      std::this_thread::yield();
    }
    EXPECT_FALSE(held_->db.EndTransaction(true));
    queued.join();
    held_ = std::move(next);
    return true;
  }

 private:
  struct Holder {
    pool::OdbcConnection db;
    std::string pid;  // its server process
  };

  std::unique_ptr<Holder> Opened() const {
    auto holder = std::make_unique<Holder>();
    pool::OdbcResult result;
    EXPECT_FALSE(holder->db.Connect(connection_));
    EXPECT_FALSE(holder->db.Execute("SELECT pg_backend_pid()", {}, &result));
    if (!result.rows.empty() && result.rows[0][0]) {
      holder->pid = *result.rows[0][0];
    }
    return holder;
  }
  std::unique_ptr<Holder> Locked() const {
    std::unique_ptr<Holder> holder = Opened();
    EXPECT_FALSE(holder->db.BeginTransaction());
    EXPECT_FALSE(holder->db.Execute("LOCK TABLE kv_pool_address IN EXCLUSIVE MODE"));
    return holder;
  }
  // Server processes waiting for the table, the test's own left out.
  long WaitingOthers() { return Waiting("pid <> CAST(? AS INTEGER)", {held_->pid}); }
  long Waiting(const std::string& which, const std::vector<pool::OdbcParam>& params) {
    pool::OdbcResult result;
    if (!watcher_.Connected()) {
      EXPECT_FALSE(watcher_.Connect(connection_));
    }
    EXPECT_FALSE(
        watcher_.Execute("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'relation'"
                         " AND relation = 'kv_pool_address'::regclass AND NOT granted"
                         " AND " +
                             which,
                         params, &result));
    return result.rows.empty() || !result.rows[0][0] ? 0 : std::stol(*result.rows[0][0]);
  }

  std::string connection_;
  std::unique_ptr<Holder> held_;
  pool::OdbcConnection watcher_;
};

// The CFG file's lock (the file's name with ".lock"), as patch64 takes it.
class CfgLock {
 public:
  explicit CfgLock(const std::filesystem::path& cfg) : path_(cfg.string() + ".lock") {}
  ~CfgLock() { platform::ReleaseFileLock(fd_); }
  CfgLock(const CfgLock&) = delete;
  CfgLock& operator=(const CfgLock&) = delete;

  // True once the lock is found held by another process (the test's own moment of holding it
  // only keeps the run waiting that long); false when `run` ended first.
  bool SeenHeld(ChildProcess& run) const {
    while (run.Running()) {
      bool busy = false;
      platform::ReleaseFileLock(platform::LockFileNow(path_, busy));
      if (busy) {
        return true;
      }
      std::this_thread::yield();
    }
    return false;
  }
  // Waits for the holder to let it go.
  void Take() {
    fd_ = platform::LockFileBlocking(path_);
    EXPECT_GE(fd_, 0) << path_;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

#endif  // TESTS_SUPPORT_POOL_GATES_H
