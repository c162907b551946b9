#pragma once

#include <filesystem>
#include <functional>

namespace platform {

// An exclusive lock on a lock file (created when missing, never replaced or removed), held for
// the life of the object: flock on Linux, LockFileEx on Windows. Other processes that take the same
// lock wait until it is let go. Lock descriptors for callers that hold a lock across calls of their
// own: the same exclusive lock on the lock file `lockFile`. LockFileBlocking waits for it;
// LockFileNow takes it only when it is free, else gives -1 with `busy` set (`busy` clear: the lock
// file failed). -1 also when the lock file cannot be opened. ReleaseFileLock lets a descriptor go
// (nothing for -1).
int LockFileBlocking(const std::filesystem::path& lockFile);
int LockFileNow(const std::filesystem::path& lockFile, bool& busy);
void ReleaseFileLock(int descriptor);

class FileLock {
 public:
  // Takes the lock on `path`. When another process holds it, `waiting` is called once and the
  // lock is awaited without a time limit. A lock file that cannot be opened leaves the object
  // without the lock (held() false).
  FileLock(const std::filesystem::path& path, const std::function<void()>& waiting);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return held_; }

 private:
  int fd_ = -1;  // a lock descriptor on Windows too (a C runtime descriptor of the handle)
  bool held_ = false;
};

}  // namespace platform
