#include "platform/append_line.h"

#include <windows.h>

#include "platform/windows_text.h"

namespace platform {

bool AppendLineDurably(const std::filesystem::path& file, std::string_view line,
                       std::string& error) {
  // FILE_APPEND_DATA alone: every write goes to the end of the file as one piece, also when
  // another process appends at the same time.
  const HANDLE handle =
      ::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = file.string() + ": open: " + SystemMessage(::GetLastError());
    return false;
  }
  bool ok = true;
  DWORD written = 0;
  if (!::WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
    error = file.string() + ": write: " + SystemMessage(::GetLastError());
    ok = false;
  } else if (written != line.size()) {
    error = file.string() + ": write: only " + std::to_string(written) + " of " +
            std::to_string(line.size()) + " bytes written";
    ok = false;
  } else if (!::FlushFileBuffers(handle)) {
    error = file.string() + ": flush: " + SystemMessage(::GetLastError());
    ok = false;
  }
  ::CloseHandle(handle);
  return ok;
}

}  // namespace platform
