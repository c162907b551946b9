// The few file services the emulator needs from the host, one implementation per system
// (host_files_posix.cpp, host_files_windows.cpp). Paths are UTF-8.
#ifndef KVSIM_MEDIA_HOST_FILES_H
#define KVSIM_MEDIA_HOST_FILES_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kvsim {

// Maps the regular file `path`, which must hold exactly `size` bytes, shared and writable, so
// that every store reaches the file (and other processes mapping it) at once. Null on failure,
// with `error` telling what is wrong with the file.
uint8_t* MapSharedFile(const std::string& path, size_t size, std::string* error);
void UnmapSharedFile(uint8_t* data, size_t size);

// Creates or replaces `path` with `content`, synced to disk.
bool WriteWholeFile(const std::string& path, std::span<const uint8_t> content, std::string* error);

// Creates `path` if needed and extends it with zeros to at least `size` bytes; a longer file
// is left as it is.
bool EnsureFileSize(const std::string& path, size_t size, std::string* error);

// Moves `from` over `to`: a file replaces the one there; a folder moves only where nothing
// is. `exists` tells the caller that the target was in the way.
bool MoveIntoPlace(const std::string& from, const std::string& to, bool* exists,
                   std::string* error);

void RemoveFileQuietly(const std::string& path);

// A name part no other process or call of this one uses at the same time.
std::string UniqueFileSuffix();

// An exclusive lock on `path` (created when missing) for the object's life; waits for it.
class ExclusiveFileLock {
 public:
  explicit ExclusiveFileLock(const std::string& path);
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;
  ~ExclusiveFileLock();
  bool locked() const { return locked_; }
  const std::string& error() const { return error_; }  // why it is not locked

 private:
  intptr_t handle_ = -1;
  bool locked_ = false;
  std::string error_;
};

}  // namespace kvsim

#endif  // KVSIM_MEDIA_HOST_FILES_H
