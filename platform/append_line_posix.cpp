#include "platform/append_line.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

std::string Describe(const std::filesystem::path& path, const char* step, int err) {
  return path.string() + ": " + step + ": " + std::generic_category().message(err);
}

// A new file's name is on the disk only once its folder is synced.
bool SyncFolder(const std::filesystem::path& file) {
  const std::filesystem::path folder =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

}  // namespace

bool AppendLineDurably(const std::filesystem::path& file, std::string_view line,
                       std::string& error) {
  bool created = false;
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    created = fd >= 0;
  }
  if (fd < 0) {
    error = Describe(file, "open", errno);
    return false;
  }
  ssize_t written = -1;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  bool ok = true;
  if (written < 0) {
    error = Describe(file, "write", errno);
    ok = false;
  } else if (static_cast<size_t>(written) != line.size()) {
    error = file.string() + ": write: only " + std::to_string(written) + " of " +
            std::to_string(line.size()) + " bytes written";
    ok = false;
  } else if (::fsync(fd) != 0) {
    error = Describe(file, "fsync", errno);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = Describe(file, "close", errno);
    ok = false;
  }
  if (ok && created && !SyncFolder(file)) {
    error = Describe(file, "sync of its folder", errno);
    ok = false;
  }
  return ok;
}

}  // namespace platform
