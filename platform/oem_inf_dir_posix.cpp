/*
 * Answers from a single host lookup: only a station sets ok and a directory, and the other two
 * outcomes leave ok false with their reason in error.
 */
#include "platform/oem_inf_dir.h"

namespace platform {

WindowsDirQuery QueryWindowsDir(const HostEnvironment& env) {
  const HostLookup host = LookUpHost(env);
  WindowsDirQuery q;
  switch (host.source) {
    case HostSource::kLinux:
      q.error = "no station directory, so there is no Windows directory";
      break;
    case HostSource::kError:
      q.error = host.error;
      break;
    case HostSource::kStation:
      q.ok = true;
      q.dir = host.stationDir / host.profile.windowsDir;
      break;
  }
  return q;
}

}  // namespace platform
