#include "platform/os_version.h"

#include <windows.h>

#include "platform/windows_text.h"

namespace platform {
namespace {

// A system call looked up at run time, so the program also starts where a call is missing.
template <typename Function>
Function LookUp(const wchar_t* module, const char* name) {
  const HMODULE loaded = ::GetModuleHandleW(module);
  if (loaded == nullptr) {
    return nullptr;
  }
  // Through void(*)(): the one function pointer type every other converts to without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(loaded, name)));
}

using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
using GetVersionExFn = BOOL(WINAPI*)(OSVERSIONINFOEXW*);
using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, BOOL*);

}  // namespace

// The true version: RtlGetVersion is not subject to the compatibility shims that make
// GetVersionExW report 6.2 to programs without a manifest; GetVersionExW is the fallback.
OsVersionQuery QueryOsVersion(const HostEnvironment&) {
  OsVersionQuery q;
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (const auto rtlGetVersion = LookUp<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
      rtlGetVersion != nullptr && rtlGetVersion(&info) == 0) {
    q.ok = true;
  } else if (const auto getVersionEx = LookUp<GetVersionExFn>(L"kernel32.dll", "GetVersionExW");
             getVersionEx == nullptr) {
    q.error = "neither RtlGetVersion nor GetVersionExW is available";
  } else if (!getVersionEx(&info)) {
    q.error = "GetVersionExW: " + SystemMessage(::GetLastError());
  } else {
    q.ok = true;
  }
  if (q.ok) {
    q.major = info.dwMajorVersion;
    q.minor = info.dwMinorVersion;
  }
  return q;
}

// A 64-bit program runs only on a 64-bit Windows; a 32-bit one asks whether it runs under
// WOW64. A system without IsWow64Process predates 64-bit Windows.
Windows64Query QueryWindows64(const HostEnvironment&) {
  Windows64Query q;
#ifdef _WIN64
  q.is64 = true;
#else
  const auto isWow64 = LookUp<IsWow64ProcessFn>(L"kernel32.dll", "IsWow64Process");
  BOOL wow64 = FALSE;
  if (isWow64 != nullptr && !isWow64(::GetCurrentProcess(), &wow64)) {
    q.error = "IsWow64Process: " + SystemMessage(::GetLastError());
  }
  q.is64 = wow64 != FALSE;
#endif
  return q;
}

bool IsWindows64() {
  return QueryWindows64(HostEnvironment{}).is64;
}

}  // namespace platform
