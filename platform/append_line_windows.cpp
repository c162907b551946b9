#include "platform/append_line.h"

#include <windows.h>

#include "platform/windows_text.h"

namespace platform {
namespace {

// Writers take this byte, far past any file's end, as their lock: it orders them without
// keeping a reader out of the content.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

// What goes before the line (see AppendLead), from the file's last block.
std::string Lead(HANDLE handle, uint64_t size, size_t lineSize) {
  char buffer[kAppendBlock];
  const uint64_t from = size > kAppendBlock ? size - kAppendBlock : 0;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(from);
  at.OffsetHigh = static_cast<DWORD>(from >> 32);
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(size - from);
  if (want > 0 && (!::ReadFile(handle, buffer, want, &got, &at) || got != want)) {
    return AppendLeadAfterUnreadableTail(size, lineSize);
  }
  return AppendLead(std::string_view(buffer, got), from == 0, size, lineSize);
}

}  // namespace

bool AppendLineDurably(const std::filesystem::path& file, std::string_view line,
                       std::string& error) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of the file as one
  // piece, also when another process appends at the same time.
  const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = file.string() + ": open: " + SystemMessage(::GetLastError());
    return false;
  }
  OVERLAPPED lockAt{};
  lockAt.OffsetHigh = kLockOffsetHigh;
  LARGE_INTEGER size{};
  const bool locked = ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lockAt);
  if (!locked || !::GetFileSizeEx(handle, &size)) {
    error = file.string() + (locked ? ": size: " : ": lock: ") + SystemMessage(::GetLastError());
    ::CloseHandle(handle);
    return false;
  }
  const std::string text =
      Lead(handle, static_cast<uint64_t>(size.QuadPart), line.size()) + std::string(line);
  bool ok = true;
  DWORD written = 0;
  if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    error = file.string() + ": write: " + SystemMessage(::GetLastError());
    ok = false;
  } else if (written != text.size()) {
    error = file.string() + ": write: only " + std::to_string(written) + " of " +
            std::to_string(text.size()) + " bytes written";
    ok = false;
  } else if (!::FlushFileBuffers(handle)) {
    error = file.string() + ": flush: " + SystemMessage(::GetLastError());
    ok = false;
  }
  ::UnlockFileEx(handle, 0, 1, 0, &lockAt);
  ::CloseHandle(handle);
  return ok;
}

}  // namespace platform
