#pragma once

#include <cstdint>
#include <string>

#include "platform/host_profile.h"

namespace platform {

struct OsVersionQuery {
  bool ok = false;  // false: the version query failed
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::string error;  // why it failed, when it is known
};

// The Windows version the host reports. Linux edition: the station's host profile when a station
// is in use, else 10.0 (Linux stands in for a current Windows). Windows edition: the system's own
// answer (RtlGetVersion, else GetVersionExW), whatever a station says.
OsVersionQuery QueryOsVersion(const HostEnvironment& env);

struct Windows64Query {
  bool is64 = false;
  std::string error;  // set when the station's host profile is unreadable; is64 is then false
};

// Whether the host is a 64-bit Windows. Linux edition: the station's host profile, else true (our
// Linux build is 64-bit only). Windows edition: true for a 64-bit build, else IsWow64Process.
Windows64Query QueryWindows64(const HostEnvironment& env);

// Process-wide form for callers that only need the answer.
bool IsWindows64();

}  // namespace platform
