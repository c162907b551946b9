/*
 * Reads a file through POSIX calls, in blocks gathered in a local string that is handed to
 * `content` only once the end is reached, so a failed read leaves `content` as it was.
 */
#include "platform/whole_file.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

FileRead ReadWholeFile(const std::filesystem::path& file, std::string& content,
                       std::string& error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Saved first, because building the message may change errno.
    const int err = errno;
    error = file.string() + ": " + std::generic_category().message(err);
    return err == ENOENT || err == ENOTDIR ? FileRead::kNotFound : FileRead::kUnreadable;
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came; trying again loses nothing.
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // A folder ends up here: it can be opened read-only, but reading it fails.
    if (n < 0) {
      const int err = errno;
      error = file.string() + ": " + std::generic_category().message(err);
      ::close(fd);
      return FileRead::kUnreadable;
    }
    if (n == 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  content = std::move(text);
  return FileRead::kOk;
}

}  // namespace platform
