// Test helper: takes the right to change values away from everyone on a key under
// HKEY_LOCAL_MACHINE (lock), or gives every right back (unlock). A locked key can still be read,
// its rights changed and itself deleted. The launcher's tests lock the adapter's driver instance
// so that the tool finds selective suspend on after every run: it cannot switch it off.
//
// Usage: tarnwick_registry_lock.exe lock|unlock SUBKEY
#include <windows.h>

#include <sddl.h>

#include <cstdio>
#include <string>

#include "platform/windows_text.h"

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc == 3 ? argv[1] : L"";
  if (mode != L"lock" && mode != L"unlock") {
    std::fprintf(stderr, "usage: tarnwick_registry_lock lock|unlock SUBKEY\n");
    return 2;
  }
  // KR: read; WD: change the rights; SD: delete; KA: everything.
  const wchar_t* rights = mode == L"lock" ? L"D:P(A;;KRWDSD;;;WD)" : L"D:P(A;;KA;;;WD)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(rights, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
    std::fprintf(stderr, "tarnwick_registry_lock: %s\n",
                 platform::SystemMessage(::GetLastError()).c_str());
    return 1;
  }
  HKEY key = nullptr;
  LONG status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, argv[2], 0, WRITE_DAC | READ_CONTROL, &key);
  if (status == ERROR_SUCCESS) {
    status = ::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
    ::RegCloseKey(key);
  }
  ::LocalFree(descriptor);
  if (status != ERROR_SUCCESS) {
    std::fprintf(stderr, "tarnwick_registry_lock: %s: %s\n",
                 platform::Utf8FromWide(argv[2]).c_str(),
                 platform::SystemMessage(static_cast<DWORD>(status)).c_str());
    return 1;
  }
  return 0;
}
