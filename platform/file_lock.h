#pragma once

#include <filesystem>
#include <functional>

namespace platform {

// An exclusive lock on a lock file (created when missing, never replaced or removed), held for
// the life of the object. Other processes that take the same lock wait until it is let go.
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
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace platform
