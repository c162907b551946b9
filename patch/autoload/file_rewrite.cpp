/*
 * Passes file replacement, link following and locking on to the platform layer, and fixes the name
 * of the lock file.
 */
#include "patch/autoload/file_rewrite.h"

#include "platform/atomic_file.h"
#include "platform/file_links.h"
#include "platform/file_lock.h"

bool ReplaceFileContents(const std::string& path, std::string_view contents,
                         const RewriteHooks* hooks) {
  platform::ReplaceHooks steps;
  if (hooks != nullptr) {
    steps.beforeRename = hooks->beforeRename;
    steps.afterRename = hooks->afterRename;
  }
  std::string error;
  // Any outcome short of kDurable counts as failure, even if the new contents are already in
  // place.
  return platform::ReplaceFileWithHooks(path, contents, steps, error) ==
         platform::ReplaceOutcome::kDurable;
}

std::string FileBehindLinks(const std::string& path) {
  return platform::FileBehindLinks(path).string();
}

std::string LockFileFor(const std::string& path) {
  // Only text is appended and links are not followed, so two names of one file give two locks;
  // resolve the path with FileBehindLinks first.
  return path + ".lock";
}

int LockFile(const std::string& path) {
  return platform::LockFileBlocking(LockFileFor(path));
}

int TryLockFile(const std::string& path, bool& busy) {
  return platform::LockFileNow(LockFileFor(path), busy);
}

void UnlockFile(int descriptor) {
  platform::ReleaseFileLock(descriptor);
}
