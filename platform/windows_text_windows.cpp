/*
 * Converts text between UTF-8 and UTF-16 and words Windows error codes. Both conversions call
 * Windows twice, first for the size and then for the text, and SystemMessage uses one of them for
 * its result.
 */
#include "platform/windows_text.h"

#include <windows.h>

namespace platform {

std::wstring WideFromUtf8(std::string_view text) {
  // Windows treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  // With an explicit length no NUL is counted: the 5 bytes of "caf\xc3\xa9" give 4 units.
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), bytes, nullptr, nullptr);
  return narrow;
}

std::string SystemMessage(std::uint32_t error) {
  wchar_t* buffer = nullptr;
  // Windows allocates the buffer and stores its address in `buffer`, hence the cast and the
  // LocalFree below. Inserts such as %1 stay as they are, since there are no arguments to fill
  // them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length == 0 ? std::wstring() : std::wstring(buffer, length);
  if (buffer != nullptr) {
    ::LocalFree(buffer);
  }
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  // A code without a message still shows its number, as in "system error (N)".
  std::string message = text.empty() ? std::string("system error") : Utf8FromWide(text);
  return message + " (" + std::to_string(error) + ")";
}

}  // namespace platform
