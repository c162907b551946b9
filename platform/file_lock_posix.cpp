/*
 * Takes exclusive flock locks on a lock file, either as bare descriptors or through the FileLock
 * object. flock ties a lock to the open that took it, so two holders exclude each other even
 * within one process. The lock lasts until its descriptor is unlocked or closed.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// flock, again after a signal that broke the wait.
bool Lock(int fd, int operation) {
  int result = 0;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

int OpenLockFile(const std::filesystem::path& lockFile) {
  return ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

}  // namespace

int LockFileBlocking(const std::filesystem::path& lockFile) {
  const int fd = OpenLockFile(lockFile);
  if (fd < 0) {
    return -1;
  }
  if (!Lock(fd, LOCK_EX)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int LockFileNow(const std::filesystem::path& lockFile, bool& busy) {
  busy = false;
  const int fd = OpenLockFile(lockFile);
  if (fd < 0) {
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close, which may overwrite it.
    busy = errno == EWOULDBLOCK;
    ::close(fd);
    return -1;
  }
  return fd;
}

void ReleaseFileLock(int descriptor) {
  if (descriptor >= 0) {
    ::flock(descriptor, LOCK_UN);
    ::close(descriptor);
  }
}

FileLock::FileLock(const std::filesystem::path& path, const std::function<void()>& waiting) {
  fd_ = OpenLockFile(path);
  if (fd_ < 0) {
    return;
  }
  held_ = Lock(fd_, LOCK_EX | LOCK_NB);
  // errno still comes from the failed flock here. Any other error skips the wait and leaves held_
  // false, with the descriptor open until the destructor.
  if (!held_ && errno == EWOULDBLOCK) {
    if (waiting) {
      waiting();
    }
    held_ = Lock(fd_, LOCK_EX);
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::close(fd_);  // lets the lock go
  }
}

}  // namespace platform
