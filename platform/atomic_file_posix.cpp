/*
 * Writes the content to a temporary file in the target's own folder, flushes it, renames it over
 * the target and then syncs the folder. A holder object owns the descriptor and the temporary
 * name, so a return before the rename cleans up both. The flush has to come before the rename, or
 * the target's name could point to content that is not yet on the disk.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sync_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string Describe(const fs::path& path, const char* step) {
  // Taken first, because building the string below may change errno.
  const int err = errno;
  return path.string() + ": " + step + ": " + std::generic_category().message(err);
}

// Closes the descriptor and removes the temporary file unless the rename took it over.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    if (!kept_) {
      ::unlink(path_.c_str());
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool Create() {
    // mkostemp writes the name it chose over the X's in path_, so path() names the real file only
    // after this call.
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    return fd_ >= 0;
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool Close() {
    const int fd = fd_;
    // Cleared even if close fails, so that the destructor does not close a number that may by then
    // belong to another file.
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      if (n == 0) {
        // A write of 0 bytes sets no errno, so EIO gives the caller's message a cause.
        errno = EIO;
      }
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

mode_t ModeToKeep(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    // The mask drops the file type and keeps the mode bits: 0100640 becomes 0640.
    return st.st_mode & 07777;
  }
  return 0644;
}

}  // namespace

ReplaceOutcome ReplaceFileWithHooks(const fs::path& file, std::string_view content,
                                    const ReplaceHooks& hooks, std::string& error) {
  TempFile temp(file.string() + ".tmp.XXXXXX");
  if (!temp.Create()) {
    error = Describe(file, "cannot create a temporary file beside it");
    return ReplaceOutcome::kFailed;
  }
  if (!WriteAll(temp.fd(), content)) {
    error = Describe(temp.path(), "write failed");
    return ReplaceOutcome::kFailed;
  }
  // mkostemp creates the file with mode 0600, so without fchmod other users would lose access to
  // the replaced file.
  if (::fchmod(temp.fd(), ModeToKeep(file)) != 0 || ::fsync(temp.fd()) != 0) {
    error = Describe(temp.path(), "cannot flush to disk");
    return ReplaceOutcome::kFailed;
  }
  if (!temp.Close()) {
    error = Describe(temp.path(), "close failed");
    return ReplaceOutcome::kFailed;
  }
  if (hooks.beforeRename != nullptr) {
    hooks.beforeRename();
  }
  if (::rename(temp.path().c_str(), file.c_str()) != 0) {
    error = Describe(file, "cannot replace it");
    return ReplaceOutcome::kFailed;
  }
  // The temporary name is gone after the rename, so the destructor has nothing left to unlink.
  temp.Keep();
  if (hooks.afterRename != nullptr) {
    hooks.afterRename();
  }
  // Makes the rename itself durable; a failure here leaves a complete file either way.
  if (!SyncFolder(file.parent_path())) {
    error = Describe(file.parent_path(), "cannot sync the folder");
    return ReplaceOutcome::kReplaced;
  }
  return ReplaceOutcome::kDurable;
}

}  // namespace platform
