// Which Windows the tool runs on: whether it is supported, its version code, and its bitness.
// The answers come from the host services (the emulated station's host profile, else Linux).
#ifndef PATCH_HOST_OS_CHECK_H
#define PATCH_HOST_OS_CHECK_H

#include <cstdint>
#include <string>

#include "platform/host_profile.h"

// OsVersion codes: XP is the oldest system the driver packages know; 7 stands for every major
// version above 6 (Windows 10 and later).
inline constexpr uint32_t kOsVersionXp = 2;
inline constexpr uint32_t kOsVersionWin10 = 7;

// True for major versions above 5 and for 5.x with x above 0; false for 5.0, older systems and
// a failing version query.
bool IsOsSupported(const platform::HostEnvironment& env = platform::HostEnvironment::FromProcess());

// OsVersion of the reported version; false (and `code` unchanged) when the query fails.
bool GetOsVersionCode(uint32_t& code, const platform::HostEnvironment& env =
                                          platform::HostEnvironment::FromProcess());

// What is wrong with the host profile the answers come from ("<file>: <problem>"); empty when
// it reads well or there is none.
std::string HostProfileProblem(
    const platform::HostEnvironment& env = platform::HostEnvironment::FromProcess());

// The code of a reported version, by the version table.
uint32_t OsVersionCodeOf(uint32_t major, uint32_t minor);

// True on a 64-bit Windows host; it picks the x64 or x86 names of driver catalogs and tools.
bool IsWindows64(const platform::HostEnvironment& env = platform::HostEnvironment::FromProcess());

#endif  // PATCH_HOST_OS_CHECK_H
