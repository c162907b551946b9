#include "platform/os_version_windows.h"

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

}  // namespace

VersionCalls SystemVersionCalls() {
  VersionCalls calls;
  calls.rtlGetVersion = LookUp<decltype(calls.rtlGetVersion)>(L"ntdll.dll", "RtlGetVersion");
  calls.getVersionEx = LookUp<decltype(calls.getVersionEx)>(L"kernel32.dll", "GetVersionExW");
  calls.isWow64Process = LookUp<decltype(calls.isWow64Process)>(L"kernel32.dll", "IsWow64Process");
  return calls;
}

// The true version: RtlGetVersion is not subject to the compatibility shims that make
// GetVersionExW report 6.2 to programs without a manifest; GetVersionExW is the fallback.
OsVersionQuery QueryOsVersionWith(const VersionCalls& calls) {
  OsVersionQuery q;
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (calls.rtlGetVersion != nullptr && calls.rtlGetVersion(&info) == 0) {
    q.ok = true;
  } else if (calls.getVersionEx == nullptr) {
    q.error = "neither RtlGetVersion nor GetVersionExW is available";
  } else if (!calls.getVersionEx(&info)) {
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
Windows64Query QueryWindows64With(const VersionCalls& calls, bool build64) {
  Windows64Query q;
  if (build64) {
    q.is64 = true;
    return q;
  }
  BOOL wow64 = FALSE;
  if (calls.isWow64Process != nullptr && !calls.isWow64Process(::GetCurrentProcess(), &wow64)) {
    q.error = "IsWow64Process: " + SystemMessage(::GetLastError());
    wow64 = FALSE;
  }
  q.is64 = wow64 != FALSE;
  return q;
}

OsVersionQuery QueryOsVersion(const HostEnvironment&) {
  return QueryOsVersionWith(SystemVersionCalls());
}

Windows64Query QueryWindows64(const HostEnvironment&) {
#ifdef _WIN64
  constexpr bool kBuild64 = true;
#else
  constexpr bool kBuild64 = false;
#endif
  return QueryWindows64With(SystemVersionCalls(), kBuild64);
}

bool IsWindows64() {
  return QueryWindows64(HostEnvironment{}).is64;
}

}  // namespace platform
