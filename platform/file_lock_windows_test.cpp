/*
 * Checks lock exclusion against a helper process, and the results of the descriptor functions
 * within one process. The helper's exit code tells whether it got the lock, so the cross-process
 * tests let it try once while the lock is held and once after it is let go.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace KV_UNITY_ID {

// What a second process sees of the lock: the helper exits 0 when it could take it, 3 when
// another holder has it.
int OtherProcessTries(const std::filesystem::path& lockFile) {
  const ProgramResult r = RunProgram("kv_platform_helper", {"try-lock", lockFile.string()});
  EXPECT_TRUE(r.Exited()) << r.error;
  return r.exitCode;
}

TEST(FileLockAcrossProcesses, HeldLockDescriptorKeepsTheOtherProcessOut) {
  TempDir dir;
  const std::filesystem::path lockFile = dir.Path() / "cfg.lock";
  const int fd = LockFileBlocking(lockFile);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(OtherProcessTries(lockFile), 3);
  ReleaseFileLock(fd);
  EXPECT_EQ(OtherProcessTries(lockFile), 0);
  // Letting the lock go must leave the lock file in place.
  EXPECT_TRUE(std::filesystem::exists(lockFile));
}

TEST(FileLockAcrossProcesses, HeldFileLockKeepsTheOtherProcessOut) {
  TempDir dir;
  const std::filesystem::path lockFile = dir.Path() / "patch.lock";
  {
    // The inner scope ends the lock's life before the helper's second try.
    FileLock lock(lockFile, nullptr);
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(OtherProcessTries(lockFile), 3);
  }
  EXPECT_EQ(OtherProcessTries(lockFile), 0);
}

TEST(FileLockDescriptors, TryOnAHeldLockSaysBusy) {
  TempDir dir;
  const std::filesystem::path lockFile = dir.Path() / "cfg.lock";
  const int first = LockFileBlocking(lockFile);
  ASSERT_GE(first, 0);
  bool busy = false;
  // A second open of the same file conflicts with the first even in one process, so no helper is
  // needed.
  EXPECT_EQ(LockFileNow(lockFile, busy), -1);
  EXPECT_TRUE(busy);
  ReleaseFileLock(first);
  const int second = LockFileNow(lockFile, busy);
  EXPECT_GE(second, 0);
  EXPECT_FALSE(busy);
  ReleaseFileLock(second);
}

TEST(FileLockDescriptors, UnusableLockFileIsNotBusy) {
  TempDir dir;
  // Starts true to show that LockFileNow clears it.
  bool busy = true;
  EXPECT_EQ(LockFileNow(dir.Path() / "missing" / "cfg.lock", busy), -1);
  EXPECT_FALSE(busy);
  EXPECT_EQ(LockFileBlocking(dir.Path() / "missing" / "cfg.lock"), -1);
}

}  // namespace KV_UNITY_ID
}  // namespace platform
