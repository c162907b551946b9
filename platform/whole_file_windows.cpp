/*
 * Reads a file through Win32 calls, block by block into a local string, and moves it to `content`
 * only after the last block. A failure at any step leaves `content` untouched.
 */
#include "platform/whole_file.h"

#include <windows.h>

#include "platform/windows_text.h"

namespace platform {

FileRead ReadWholeFile(const std::filesystem::path& file, std::string& content,
                       std::string& error) {
  // Sharing all three ways lets the file be opened while another program has it open for writing,
  // and lets others rename or delete it meanwhile.
  const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Taken at once, before the calls that build the message can replace it.
    const DWORD err = ::GetLastError();
    error = file.string() + ": " + SystemMessage(err);
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? FileRead::kNotFound
                                                                      : FileRead::kUnreadable;
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
      error = file.string() + ": " + SystemMessage(::GetLastError());
      ::CloseHandle(handle);
      return FileRead::kUnreadable;
    }
    // A successful read of no bytes marks the end of the file, so an empty file is kOk with empty
    // content.
    if (got == 0) {
      break;
    }
    text.append(buffer, got);
  }
  ::CloseHandle(handle);
  content = std::move(text);
  return FileRead::kOk;
}

}  // namespace platform
