#include "platform/file_lock.h"

#include <io.h>
#include <windows.h>

#include <fcntl.h>

namespace platform {
namespace {

// The lock file's handle wrapped in a C runtime descriptor, so callers keep one int for a lock
// on both editions; closing the descriptor closes the handle, which lets the lock go.
int OpenLockFile(const std::filesystem::path& lockFile) {
  const HANDLE handle = ::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
  }
  return fd;
}

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// The first byte stands for the whole file: every holder locks the same range.
bool Lock(int fd, DWORD flags) {
  OVERLAPPED at{};
  return ::LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &at) != 0;
}

}  // namespace

int LockFileBlocking(const std::filesystem::path& lockFile) {
  const int fd = OpenLockFile(lockFile);
  if (fd >= 0 && !Lock(fd, 0)) {
    ::_close(fd);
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
  if (!Lock(fd, LOCKFILE_FAIL_IMMEDIATELY)) {
    busy = ::GetLastError() == ERROR_LOCK_VIOLATION;
    ::_close(fd);
    return -1;
  }
  return fd;
}

void ReleaseFileLock(int descriptor) {
  if (descriptor >= 0) {
    OVERLAPPED at{};
    ::UnlockFileEx(HandleOf(descriptor), 0, 1, 0, &at);
    ::_close(descriptor);
  }
}

FileLock::FileLock(const std::filesystem::path& path, const std::function<void()>& waiting) {
  bool busy = false;
  fd_ = LockFileNow(path, busy);
  held_ = fd_ >= 0;
  if (!held_ && busy) {
    if (waiting) {
      waiting();
    }
    fd_ = LockFileBlocking(path);
    held_ = fd_ >= 0;
  }
}

FileLock::~FileLock() {
  ReleaseFileLock(fd_);
}

}  // namespace platform
