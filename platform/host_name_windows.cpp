/*
 * Asks Windows for the DNS host name as wide text and converts it to UTF-8.
 */
#include "platform/host_name.h"

#include <windows.h>

#include "platform/windows_text.h"

namespace platform {

std::string HostName() {
  std::wstring name(256, L'\0');
  DWORD size = static_cast<DWORD>(name.size());
  if (!::GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) {
    return {};
  }
  // On success size no longer counts the terminating null.
  name.resize(size);
  return Utf8FromWide(name);
}

}  // namespace platform
