/*
 * Looks up the host and loads the registry file its profile names below the station directory; a
 * missing station and a failed lookup end with different codes.
 */
#include "platform/registry.h"

namespace platform {

RegStatus RegistryStore::Open(const HostEnvironment& env, RegistryStore& out) {
  const HostLookup host = LookUpHost(env);
  switch (host.source) {
    case HostSource::kLinux:
      return {RegResult::kNotFound, 0, "no station directory, so there is no registry store"};
    case HostSource::kError:
      return {RegResult::kUnreadable, 0, host.error};
    case HostSource::kStation:
      break;
  }
  return Load(host.stationDir / host.profile.registry, out);
}

}  // namespace platform
