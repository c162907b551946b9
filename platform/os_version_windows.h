#pragma once

#include <windows.h>

#include "platform/os_version.h"

namespace platform {

// The system calls the version queries make, looked up in ntdll and kernel32 at run time (any of
// them may be missing on an old system: nullptr). Passed in, so that every answer a system may
// give is tested, also the 32-bit program's, which our test hosts cannot run.
struct VersionCalls {
  LONG(WINAPI* rtlGetVersion)(OSVERSIONINFOEXW*) = nullptr;
  BOOL(WINAPI* getVersionEx)(OSVERSIONINFOEXW*) = nullptr;
  BOOL(WINAPI* isWow64Process)(HANDLE, BOOL*) = nullptr;
};

// The calls this system has.
VersionCalls SystemVersionCalls();

OsVersionQuery QueryOsVersionWith(const VersionCalls& calls);

// build64: the program itself is 64-bit, so the host is.
Windows64Query QueryWindows64With(const VersionCalls& calls, bool build64);

}  // namespace platform
