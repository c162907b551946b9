/*
 * Implements the emulator's file services with Win32 calls. Paths arrive as UTF-8 and pass through
 * Wide before they reach the wide-character API. Files are opened by OpenFile, which shares
 * reading, writing and deletion with other processes; Handle then closes them on every return
 * path, except in ExclusiveFileLock, which keeps the raw handle for its whole life. Failures are
 * worded by SystemError from the thread's last error code, so it has to run before another API
 * call replaces that code.
 */
#include "diaglib/sim/media/host_files.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <random>

namespace kvsim {
namespace {

std::wstring Wide(const std::string& path) {
  // The char8_t pointer makes std::filesystem decode the text as UTF-8; a plain char pointer would
  // be read in the system's code page.
  return std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())).wstring();
}

std::string SystemError(const char* what) {
  // Taken first, because FormatMessageA can itself change the last error.
  const DWORD code = ::GetLastError();
  char text[256] = {};
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, text, sizeof(text), nullptr);
  std::string reason(text, length);
  // System messages end in a full stop and a line break, which would spoil a one-line error:
  // "Access is denied.\r\n" becomes "Access is denied".
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  // FormatMessageA returns length 0 when it has no text for the code; the bare number, such as
  // "error 5", then stands in.
  if (reason.empty()) {
    reason = "error " + std::to_string(code);
  }
  return std::string(what) + ": " + reason;
}

// Owns one kernel handle and closes it at scope end. Copying is disabled so that no handle is
// closed twice.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (ok()) {
      ::CloseHandle(handle_);
    }
  }
  // Both values mean failure: CreateFileW returns INVALID_HANDLE_VALUE, while CreateFileMappingW
  // returns null.
  bool ok() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Other processes of the station map, replace and remove the same files.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Returns INVALID_HANDLE_VALUE on failure. The caller owns the handle and must close it.
HANDLE OpenFile(const std::string& path, DWORD access, DWORD disposition) {
  return ::CreateFileW(Wide(path).c_str(), access, kShareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

uint8_t* MapSharedFile(const std::string& path, size_t size, std::string* error) {
  Handle file(OpenFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
  if (!file.ok()) {
    *error = SystemError("cannot open the image");
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) {
    *error = SystemError("cannot read the image's size");
    return nullptr;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *error = "not a regular file";
    return nullptr;
  }
  // Windows reports the size in two 32-bit halves. The high half is widened before the shift, as
  // shifting a 32-bit value by 32 is undefined.
  const uint64_t held = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (held != size) {
    *error = "the image holds " + std::to_string(held) + " bytes, the chip needs " +
             std::to_string(size);
    return nullptr;
  }
  // The view keeps the mapping and the file open once both handles are closed.
  Handle mapping(::CreateFileMappingW(file.get(), nullptr, PAGE_READWRITE, 0, 0, nullptr));
  if (!mapping.ok()) {
    *error = SystemError("cannot map the image");
    return nullptr;
  }
  // `size` equals the file's size by now, so the view covers the whole file.
  void* data = ::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, size);
  if (data == nullptr) {
    *error = SystemError("cannot map the image");
    return nullptr;
  }
  return static_cast<uint8_t*>(data);
}

// Windows finds the view by its base address alone, so the size is not needed here.
void UnmapSharedFile(uint8_t* data, size_t) {
  ::UnmapViewOfFile(data);
}

bool WriteWholeFile(const std::string& path, std::span<const uint8_t> content, std::string* error) {
  // CREATE_ALWAYS empties an existing file at once, so a later failure leaves it incomplete.
  Handle file(OpenFile(path, GENERIC_WRITE, CREATE_ALWAYS));
  if (!file.ok()) {
    *error = SystemError("cannot create the image");
    return false;
  }
  size_t done = 0;
  while (done < content.size()) {
    // WriteFile takes a 32-bit count, so larger content goes out in pieces of at most 1 GiB; 3 GiB
    // needs at least three rounds.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 30));
    DWORD written = 0;
    // A write that succeeds with 0 bytes also counts as failure; otherwise the loop would never
    // advance.
    if (!::WriteFile(file.get(), content.data() + done, chunk, &written, nullptr) || written == 0) {
      *error = SystemError("cannot write the image");
      return false;
    }
    done += written;
  }
  if (!::FlushFileBuffers(file.get())) {
    *error = SystemError("cannot sync the image");
    return false;
  }
  return true;
}

bool EnsureFileSize(const std::string& path, size_t size, std::string* error) {
  Handle file(OpenFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS));
  if (!file.ok()) {
    *error = SystemError("cannot open");
    return false;
  }
  LARGE_INTEGER held{};
  bool ok = ::GetFileSizeEx(file.get(), &held) != 0;
  // SetEndOfFile cuts as readily as it extends, so a file that is already long enough must not
  // reach it. It acts at the current file pointer, which is why the pointer is moved first.
  if (ok && static_cast<uint64_t>(held.QuadPart) < size) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    // Racing processes only ever extend with zeros: a count already raised stays.
    ok = ::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file.get());
  }
  if (!ok) {
    *error = SystemError("cannot extend");
  }
  return ok;
}

bool MoveIntoPlace(const std::string& from, const std::string& to, bool* exists,
                   std::string* error) {
  *exists = false;
  const std::wstring source = Wide(from);
  const std::wstring target = Wide(to);
  // Looked up before the move, since afterwards the source name no longer exists.
  const DWORD attributes = ::GetFileAttributesW(source.c_str());
  const bool folder =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // MOVEFILE_REPLACE_EXISTING cannot replace a folder. Without it, a folder move fails if the
  // target exists, which is the result callers are promised.
  const DWORD flags = folder ? 0 : MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (::MoveFileExW(source.c_str(), target.c_str(), flags)) {
    return true;
  }
  // Saved because the attribute lookup below can overwrite the last error; it is put back before
  // SystemError reads it.
  const DWORD code = ::GetLastError();
  *exists = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ||
            (folder && ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES);
  ::SetLastError(code);
  *error = SystemError("cannot move");
  return false;
}

void RemoveFileQuietly(const std::string& path) {
  ::DeleteFileW(Wide(path).c_str());
}

std::string UniqueFileSuffix() {
  // The process ID separates processes, the random number separates calls within one.
  std::random_device random;
  return ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(random());
}

ExclusiveFileLock::ExclusiveFileLock(const std::string& path) {
  HANDLE file = OpenFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) {
    error_ = SystemError("cannot open");
    return;
  }
  // Stored before locking, so the destructor closes the file even when the lock fails. After a
  // failed open, handle_ stays -1 and there is nothing to close.
  handle_ = reinterpret_cast<intptr_t>(file);
  OVERLAPPED whole{};
  // The zeroed OVERLAPPED starts the range at offset 0, and the two MAXDWORD halves stretch it
  // over any real file length. Without LOCKFILE_FAIL_IMMEDIATELY the call waits for the current
  // holder.
  locked_ = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
  if (!locked_) {
    error_ = SystemError("cannot lock");
  }
}

ExclusiveFileLock::~ExclusiveFileLock() {
  if (handle_ != -1) {
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));  // lets the lock go
  }
}

}  // namespace kvsim
