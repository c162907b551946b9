#include "platform/os_version_windows.h"

#include <gtest/gtest.h>

namespace platform {
namespace KV_UNITY_ID {

// Stand-ins for the system calls: what an old, a shimmed or a failing system answers.
LONG WINAPI RtlGives10(OSVERSIONINFOEXW* info) {
  info->dwMajorVersion = 10;
  info->dwMinorVersion = 0;
  return 0;
}
// Only a status of 0 counts as success, so this nonzero one sends the query on to GetVersionExW.
LONG WINAPI RtlFails(OSVERSIONINFOEXW*) {
  return static_cast<LONG>(0xC0000001L);  // STATUS_UNSUCCESSFUL
}
// Differs from the 10.0 of RtlGives10, so the version in the result shows which call was used.
BOOL WINAPI ExGives61(OSVERSIONINFOEXW* info) {
  info->dwMajorVersion = 6;
  info->dwMinorVersion = 1;
  return TRUE;
}
// Sets the last error as a real call would, because the query builds its message from it.
BOOL WINAPI ExFails(OSVERSIONINFOEXW*) {
  ::SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
BOOL WINAPI UnderWow64(HANDLE, BOOL* wow64) {
  *wow64 = TRUE;
  return TRUE;
}
BOOL WINAPI NotUnderWow64(HANDLE, BOOL* wow64) {
  *wow64 = FALSE;
  return TRUE;
}
BOOL WINAPI Wow64Fails(HANDLE, BOOL* wow64) {
  *wow64 = TRUE;  // what a failing call left behind is never taken for an answer
  ::SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

struct VersionCase {
  const char* name;
  VersionCalls calls;
  bool ok;
  DWORD major;
  DWORD minor;
  const char* error;  // the start of the error, when it fails
};

// The first row offers both calls with different versions: 10.0 proves that RtlGetVersion wins.
// The next two reach 6.1 by its failure and by its absence.
TEST(WindowsVersion, RtlGetVersionFirstGetVersionExWAsTheFallback) {
  const VersionCase cases[] = {
      {"RtlGetVersion answers", {RtlGives10, ExGives61, nullptr}, true, 10, 0, ""},
      {"RtlGetVersion fails", {RtlFails, ExGives61, nullptr}, true, 6, 1, ""},
      {"no RtlGetVersion", {nullptr, ExGives61, nullptr}, true, 6, 1, ""},
      {"GetVersionExW fails", {RtlFails, ExFails, nullptr}, false, 0, 0, "GetVersionExW: "},
      {"neither",
       {nullptr, nullptr, nullptr},
       false,
       0,
       0,
       "neither RtlGetVersion nor GetVersionExW is available"},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const OsVersionQuery q = QueryOsVersionWith(c.calls);
    EXPECT_EQ(q.ok, c.ok);
    // Also compared for failing rows, where the version has to stay 0.0.
    EXPECT_EQ(q.major, c.major);
    EXPECT_EQ(q.minor, c.minor);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // what follows the prefix is the system's own message and is not compared. An empty prefix
    // matches any text, which is why the next line checks for emptiness.
    EXPECT_EQ(q.error.rfind(c.error, 0), 0u) << q.error;
    EXPECT_EQ(q.error.empty(), c.ok) << q.error;
  }
}

// The 64-bit row is given a failing IsWow64Process: true without an error shows that the call is
// not consulted.
TEST(WindowsVersion, A32BitProgramAsksWow64AndA64BitOneKnows) {
  struct Case {
    const char* name;
    decltype(VersionCalls::isWow64Process) isWow64;
    bool build64;
    bool is64;
    const char* error;
  };
  const Case cases[] = {
      {"64-bit build", Wow64Fails, true, true, ""},
      {"32-bit under WOW64", UnderWow64, false, true, ""},
      {"32-bit on a 32-bit system", NotUnderWow64, false, false, ""},
      {"no IsWow64Process: an old 32-bit system", nullptr, false, false, ""},
      {"IsWow64Process fails", Wow64Fails, false, false, "IsWow64Process: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VersionCalls calls;
    calls.isWow64Process = c.isWow64;
    const Windows64Query q = QueryWindows64With(calls, c.build64);
    EXPECT_EQ(q.is64, c.is64);
    EXPECT_EQ(q.error.rfind(c.error, 0), 0u) << q.error;
    // Tied to the expected text and not to is64, since false is also a valid answer without an
    // error.
    EXPECT_EQ(q.error.empty(), *c.error == '\0') << q.error;
  }
}

// The system's own calls: any Windows the tool runs on is 6.0 or later, and this build is 64-bit.
TEST(WindowsVersion, TheSystemAnswers) {
  const VersionCalls calls = SystemVersionCalls();
  EXPECT_NE(calls.rtlGetVersion, nullptr);
  EXPECT_NE(calls.getVersionEx, nullptr);
  EXPECT_NE(calls.isWow64Process, nullptr);
  const OsVersionQuery q = QueryOsVersion(HostEnvironment{});
  ASSERT_TRUE(q.ok) << q.error;
  EXPECT_GE(q.major, 6u);
  EXPECT_TRUE(IsWindows64());
}

}  // namespace KV_UNITY_ID
}  // namespace platform
