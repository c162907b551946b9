/*
 * Turns what the host services report about Windows into a support decision, a version code and a
 * bitness. Each function queries the host anew and keeps no state, so they can be called in any
 * order.
 */
#include "patch/host/os_check.h"

#include <limits>

#include "platform/os_version.h"

namespace {

struct OsVersionRow {
  uint32_t major;
  uint32_t firstMinor;
  uint32_t lastMinor;
  uint32_t code;
};

constexpr uint32_t kAnyMinor = std::numeric_limits<uint32_t>::max();

// Any major version not listed is code 7.
constexpr OsVersionRow kOsVersionTable[] = {
    {5, 0, 0, 1},          // Windows 2000
    {5, 1, 1, 2},          // XP
    {5, 2, 2, 3},          // Server 2003, XP x64
    {5, 3, kAnyMinor, 0},  // later 5.x
    {6, 0, 0, 4},          // Vista
    {6, 1, 1, 5},          // 7
    {6, 2, kAnyMinor, 6},  // 8, and later systems that report 6.2
};
// Also covers majors below 5: 4.10 gets 7, so the code alone does not tell whether the system is
// supported; IsOsSupported refuses that one.
constexpr uint32_t kOtherMajorCode = kOsVersionWin10;

}  // namespace

bool IsOsSupported(const platform::HostEnvironment& env) {
  const platform::OsVersionQuery version = platform::QueryOsVersion(env);
  if (!version.ok) {
    return false;
  }
  return version.major > 5 || (version.major == 5 && version.minor != 0);
}

uint32_t OsVersionCodeOf(uint32_t major, uint32_t minor) {
  for (const OsVersionRow& row : kOsVersionTable) {
    if (row.major == major && minor >= row.firstMinor && minor <= row.lastMinor) {
      return row.code;
    }
  }
  return kOtherMajorCode;
}

bool GetOsVersionCode(uint32_t& code, const platform::HostEnvironment& env) {
  const platform::OsVersionQuery version = platform::QueryOsVersion(env);
  if (!version.ok) {
    return false;
  }
  code = OsVersionCodeOf(version.major, version.minor);
  return true;
}

std::string HostProfileProblem(const platform::HostEnvironment& env) {
  const platform::HostLookup lookup = platform::LookUpHost(env);
  return lookup.source == platform::HostSource::kError ? lookup.error : std::string();
}

bool IsWindows64(const platform::HostEnvironment& env) {
  return platform::QueryWindows64(env).is64;
}
