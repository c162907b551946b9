/*
 * Picks the source from one host lookup; an unreadable profile returns its error and does not fall
 * back to the Linux tree.
 */
#include "platform/power.h"

namespace platform {

PowerQuery QuerySystemPowerStatus(const HostEnvironment& env) {
  const HostLookup host = LookUpHost(env);
  switch (host.source) {
    case HostSource::kStation:
      return PowerStatusFromProfile(host.profile.power);
    case HostSource::kError: {
      PowerQuery q;
      q.error = host.error;
      return q;
    }
    case HostSource::kLinux:
      break;
  }
  return PowerStatusFromSysfs(env.powerSupplyRoot);
}

}  // namespace platform
