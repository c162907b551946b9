#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "tests/support/temp_dir.h"

namespace platform {
namespace KV_UNITY_ID {

TEST(FileLock, FreeLockIsTakenWithoutWaiting) {
  TempDir dir;
  bool waited = false;
  FileLock lock(dir.Path() / "patch.lock", [&] { waited = true; });
  EXPECT_TRUE(lock.held());
  EXPECT_FALSE(waited);
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "patch.lock"));
}

// A second holder says once that it waits, and gets the lock only when the first lets it go.
TEST(FileLock, SecondHolderWaitsForTheFirst) {
  TempDir dir;
  const std::filesystem::path path = dir.Path() / "patch.lock";
  auto first = std::make_unique<FileLock>(path, nullptr);
  ASSERT_TRUE(first->held());
  std::atomic<int> waitNotes{0};
  std::atomic<bool> secondHeld{false};
  std::thread second([&] {
    FileLock lock(path, [&] { ++waitNotes; });
    secondHeld = lock.held();
  });
  while (waitNotes.load() == 0) {
    std::this_thread::yield();
  }
  EXPECT_FALSE(secondHeld.load());
  first.reset();
  second.join();
  EXPECT_TRUE(secondHeld.load());
  EXPECT_EQ(waitNotes.load(), 1);
  // The lock file stays for the next run.
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(FileLock, UnusableLockFileLeavesTheLockUntaken) {
  TempDir dir;
  FileLock lock(dir.Path() / "missing-folder" / "patch.lock", nullptr);
  EXPECT_FALSE(lock.held());
}

}  // namespace KV_UNITY_ID
}  // namespace platform
