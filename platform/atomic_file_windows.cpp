/*
 * Replaces a file by writing a temporary file beside it and moving that over the target.
 * ReplaceFileWithHooks keeps the order create, write, flush, close, move; a failing step fills
 * `error` and returns, and the TempFile destructor then removes what was created. The target is
 * untouched until the move, and Keep tells the destructor afterwards that there is nothing to
 * delete.
 */
#include "platform/atomic_file.h"

#include <windows.h>

#include <atomic>

#include "platform/windows_text.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Call it right after the failing API call, because a later call may overwrite the thread's last
// error.
std::string Describe(const fs::path& path, const char* step) {
  return path.string() + ": " + step + ": " + SystemMessage(::GetLastError());
}

// Closes the handle and deletes the temporary file unless the move took it over.
class TempFile {
 public:
  ~TempFile() {
    // The file is opened without sharing, so it cannot be deleted while the handle is open.
    Close();
    if (!path_.empty() && !kept_) {
      ::DeleteFileW(path_.c_str());
    }
  }
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // A new file "<file>.tmp.<process>.<n>" in the same folder, so that the move stays a rename.
  bool Create(const fs::path& file) {
    // One counter for the whole process, so threads replacing the same file get different names.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path candidate = file;
      candidate +=
          ".tmp." + std::to_string(::GetCurrentProcessId()) + "." + std::to_string(counter++);
      handle_ = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle_ != INVALID_HANDLE_VALUE) {
        path_ = candidate;
        return true;
      }
      // Only a taken name is worth another number; for other errors the last error stays set for
      // Describe.
      if (::GetLastError() != ERROR_FILE_EXISTS) {
        return false;
      }
    }
    return false;
  }
  HANDLE handle() const { return handle_; }
  const fs::path& path() const { return path_; }
  bool Close() {
    const HANDLE handle = handle_;
    // Cleared even if closing fails, so the destructor's later call does nothing.
    handle_ = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle) != 0;
  }
  void Keep() { kept_ = true; }

 private:
  fs::path path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool kept_ = false;
};

bool WriteAll(HANDLE handle, std::string_view content) {
  while (!content.empty()) {
    // WriteFile counts in 32 bits. 2.5 GiB goes out as 1, 1 and 0.5 GiB when each write is taken
    // whole.
    const DWORD chunk = content.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(content.size());
    DWORD written = 0;
    if (!::WriteFile(handle, content.data(), chunk, &written, nullptr)) {
      return false;
    }
    // A successful write of nothing would otherwise loop for ever; the error set here gives
    // Describe a reason to print.
    if (written == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    content.remove_prefix(written);
  }
  return true;
}

}  // namespace

// MOVEFILE_WRITE_THROUGH returns only once the move is on the disk, so there is no folder to
// sync afterwards as on Linux.
ReplaceOutcome ReplaceFileWithHooks(const fs::path& file, std::string_view content,
                                    const ReplaceHooks& hooks, std::string& error) {
  TempFile temp;
  if (!temp.Create(file)) {
    error = Describe(file, "cannot create a temporary file beside it");
    return ReplaceOutcome::kFailed;
  }
  if (!WriteAll(temp.handle(), content)) {
    error = Describe(temp.path(), "write failed");
    return ReplaceOutcome::kFailed;
  }
  // The data must be on the disk before the move, or a power cut could leave the file's name on
  // incomplete content.
  if (!::FlushFileBuffers(temp.handle())) {
    error = Describe(temp.path(), "cannot flush to disk");
    return ReplaceOutcome::kFailed;
  }
  // The move cannot open the temporary file while this unshared handle exists.
  if (!temp.Close()) {
    error = Describe(temp.path(), "close failed");
    return ReplaceOutcome::kFailed;
  }
  if (hooks.beforeRename != nullptr) {
    hooks.beforeRename();
  }
  if (!::MoveFileExW(temp.path().c_str(), file.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = Describe(file, "cannot replace it");
    return ReplaceOutcome::kFailed;
  }
  temp.Keep();
  if (hooks.afterRename != nullptr) {
    hooks.afterRename();
  }
  return ReplaceOutcome::kDurable;
}

}  // namespace platform
