/*
 * Maps the three outcomes of the host lookup to a version and to a 64-bit answer, each query doing
 * its own lookup.
 */
#include "platform/os_version.h"

namespace platform {

OsVersionQuery QueryOsVersion(const HostEnvironment& env) {
  const HostLookup host = LookUpHost(env);
  OsVersionQuery q;
  switch (host.source) {
    case HostSource::kLinux:
      q.ok = true;
      q.major = 10;
      q.minor = 0;
      break;
    case HostSource::kStation:
      if (host.profile.osQueryFails) {
        // Leaves ok false although the profile was readable. QueryWindows64 does not look at this
        // flag and still answers.
        q.error = "the station's host profile says the version query fails";
        break;
      }
      q.ok = true;
      q.major = host.profile.osMajor;
      q.minor = host.profile.osMinor;
      break;
    case HostSource::kError:
      q.error = host.error;
      break;
  }
  return q;
}

Windows64Query QueryWindows64(const HostEnvironment& env) {
  const HostLookup host = LookUpHost(env);
  Windows64Query q;
  switch (host.source) {
    case HostSource::kLinux:
      q.is64 = true;
      break;
    case HostSource::kStation:
      q.is64 = host.profile.windows64;
      break;
    case HostSource::kError:
      q.error = host.error;
      break;
  }
  return q;
}

// Drops the error, so an unreadable profile looks the same as a 32-bit host here.
bool IsWindows64() {
  return QueryWindows64(HostEnvironment::FromProcess()).is64;
}

}  // namespace platform
