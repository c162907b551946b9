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

}  // namespace

FileLock::FileLock(const std::filesystem::path& path, const std::function<void()>& waiting) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    return;
  }
  held_ = Lock(fd_, LOCK_EX | LOCK_NB);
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
