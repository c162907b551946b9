#include "patch/autoload/file_rewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr mode_t kNewFileMode = 0644;

bool WriteAll(int fd, std::string_view contents) {
  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t wrote = ::write(fd, contents.data() + done, contents.size() - done);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

mode_t ModeToKeep(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : kNewFileMode;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view contents,
                         const RewriteHooks* hooks) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    return false;
  }
  const bool written =
      WriteAll(fd, contents) && ::fchmod(fd, ModeToKeep(path)) == 0 && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temporary.c_str());
    return false;
  }
  if (hooks != nullptr && hooks->beforeRename != nullptr) {
    hooks->beforeRename();
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  if (hooks != nullptr && hooks->afterRename != nullptr) {
    hooks->afterRename();
  }
  return SyncFolder(FolderOf(path));
}

std::string FileBehindLinks(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return path;
  }
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    return path;
  }
  std::string target(resolved);
  std::free(resolved);
  return target;
}

std::string LockFileFor(const std::string& path) {
  return path + ".lock";
}

namespace {

int OpenLockFile(const std::string& path) {
  return ::open(LockFileFor(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode);
}

}  // namespace

int LockFile(const std::string& path) {
  const int fd = OpenLockFile(path);
  if (fd < 0) {
    return -1;
  }
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int TryLockFile(const std::string& path, bool& busy) {
  busy = false;
  const int fd = OpenLockFile(path);
  if (fd < 0) {
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    busy = errno == EWOULDBLOCK;
    ::close(fd);
    return -1;
  }
  return fd;
}

void UnlockFile(int descriptor) {
  if (descriptor >= 0) {
    ::flock(descriptor, LOCK_UN);
    ::close(descriptor);
  }
}
