/*
 * Implements the emulator's file services with POSIX calls. Functions that open a file hold it in
 * an Fd, so every return path closes it, and they report failure through `error` with the system's
 * reason appended where a call failed. A mapping outlives the descriptor it was made from, which
 * lets MapSharedFile hand back a bare pointer for UnmapSharedFile to release later.
 * ExclusiveFileLock keeps its own descriptor, because closing that is what ends the lock.
 */
#include "diaglib/sim/media/host_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace kvsim {
namespace {

// Owns one descriptor and closes it at scope end. Copying is disabled, since two owners would
// close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads errno, so call it right after the failing call, before another one can change it.
std::string SystemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

uint8_t* MapSharedFile(const std::string& path, size_t size, std::string* error) {
  Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) {
    *error = SystemError("cannot open the image");
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    *error = SystemError("cannot read the image's size");
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "not a regular file";
    return nullptr;
  }
  // The match must be exact: touching mapped pages that lie wholly past the end of the file raises
  // SIGBUS.
  if (static_cast<size_t>(st.st_size) != size) {
    *error = "the image holds " + std::to_string(st.st_size) + " bytes, the chip needs " +
             std::to_string(size);
    return nullptr;
  }
  // MAP_SHARED carries stores through to the file; a private mapping would keep them in this
  // process.
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (data == MAP_FAILED) {
    *error = SystemError("cannot map the image");
    return nullptr;
  }
  return static_cast<uint8_t*>(data);
}

void UnmapSharedFile(uint8_t* data, size_t size) {
  ::munmap(data, size);
}

bool WriteWholeFile(const std::string& path, std::span<const uint8_t> content, std::string* error) {
  // O_TRUNC empties an existing file at once, so a later failure leaves it short or empty.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) {
    *error = SystemError("cannot create the image");
    return false;
  }
  size_t done = 0;
  // write may take less than it is offered. If 1000 of 2048 bytes go out, the next round starts at
  // 1000 and offers 1048. Empty content skips the loop and leaves an empty file.
  while (done < content.size()) {
    const ssize_t n = ::write(fd.get(), content.data() + done, content.size() - done);
    // A signal that arrives before any byte was written is no failure, so the same write is tried
    // again.
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      *error = SystemError("cannot write the image");
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) {
    *error = SystemError("cannot sync the image");
    return false;
  }
  return true;
}

bool EnsureFileSize(const std::string& path, size_t size, std::string* error) {
  Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) {
    *error = SystemError("cannot open");
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd.get(), &st) == 0;
  // ftruncate also shortens files, so it must run only when the file is too small.
  if (ok && static_cast<size_t>(st.st_size) < size) {
    ok = ::ftruncate(fd.get(), static_cast<off_t>(size)) == 0;
  }
  if (!ok) {
    *error = SystemError("cannot extend");
  }
  return ok;
}

bool MoveIntoPlace(const std::string& from, const std::string& to, bool* exists,
                   std::string* error) {
  *exists = false;
  // For files, rename swaps the target in one step: others opening it find either the old file or
  // the new one.
  if (::rename(from.c_str(), to.c_str()) == 0) {
    return true;
  }
  *exists = errno == EEXIST || errno == ENOTEMPTY;
  *error = std::strerror(errno);
  return false;
}

void RemoveFileQuietly(const std::string& path) {
  ::unlink(path.c_str());
}

std::string UniqueFileSuffix() {
  // The process ID keeps processes apart, and the random number keeps calls within one process
  // apart.
  std::random_device random;
  return ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(random());
}

ExclusiveFileLock::ExclusiveFileLock(const std::string& path)
    : handle_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
  // flock waits until the lock is free. It belongs to this open of the file, so two lock objects
  // in one process also exclude each other. If the open fails, flock is skipped and errno still
  // holds the open's reason.
  locked_ = handle_ >= 0 && ::flock(static_cast<int>(handle_), LOCK_EX) == 0;
  if (!locked_) {
    error_ = std::strerror(errno);
  }
}

ExclusiveFileLock::~ExclusiveFileLock() {
  if (handle_ >= 0) {
    ::close(static_cast<int>(handle_));  // lets the lock go
  }
}

}  // namespace kvsim
