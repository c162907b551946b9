#include "platform/append_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sync_folder.h"

namespace platform {
namespace {

std::string Describe(const std::filesystem::path& path, const char* step, int err) {
  return path.string() + ": " + step + ": " + std::generic_category().message(err);
}

// What goes before the line (see AppendLead), from the file's last block.
std::string Lead(int fd, off_t size, size_t lineSize) {
  char buffer[kAppendBlock];
  const off_t from = std::max<off_t>(0, size - static_cast<off_t>(kAppendBlock));
  const ssize_t got = ::pread(fd, buffer, static_cast<size_t>(size - from), from);
  if (got != size - from) {
    return AppendLeadAfterUnreadableTail(static_cast<uint64_t>(size), lineSize);
  }
  return AppendLead(std::string_view(buffer, static_cast<size_t>(got)), from == 0,
                    static_cast<uint64_t>(size), lineSize);
}

}  // namespace

bool AppendLineDurably(const std::filesystem::path& file, std::string_view line,
                       std::string& error) {
  bool created = false;
  int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    created = fd >= 0;
  }
  if (fd < 0) {
    error = Describe(file, "open", errno);
    return false;
  }
  // One writer at a time, in this process and in others: where the line lands depends on how
  // the file ends now.
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  struct stat status {};
  if (locked != 0 || ::fstat(fd, &status) != 0) {
    error = Describe(file, locked != 0 ? "lock" : "stat", errno);
    ::close(fd);
    return false;
  }
  const std::string text = Lead(fd, status.st_size, line.size()) + std::string(line);
  ssize_t written = -1;
  do {
    written = ::write(fd, text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  bool ok = true;
  if (written < 0) {
    error = Describe(file, "write", errno);
    ok = false;
  } else if (static_cast<size_t>(written) != text.size()) {
    error = file.string() + ": write: only " + std::to_string(written) + " of " +
            std::to_string(text.size()) + " bytes written";
    ok = false;
  } else if (::fsync(fd) != 0) {
    error = Describe(file, "fsync", errno);
    ok = false;
  }
  // A part of the line is no line: the file goes back to what it was.
  if (!ok && written > 0 && ::ftruncate(fd, status.st_size) == 0) {
    ::fsync(fd);
  }
  if (::close(fd) != 0 && ok) {
    error = Describe(file, "close", errno);
    ok = false;
  }
  // A new file's name is on the disk only once its folder is synced.
  if (ok && created && !SyncFolder(file.parent_path())) {
    error = Describe(file, "sync of its folder", errno);
    ok = false;
  }
  return ok;
}

}  // namespace platform
