/*
 * Turns a power query into a verdict; the battery level matters only while the AC line is offline.
 */
#include "launcher/core/power_check.h"

namespace tarnwick {

PowerVerdict JudgePowerStatus(const platform::PowerQuery& query) {
  if (!query.ok) {
    return PowerVerdict::kUnknown;
  }
  switch (query.status.ACLineStatus) {
    case platform::kAcLineOnline:
      return PowerVerdict::kGoOn;
    case platform::kAcLineOffline:
      // Strictly greater: 15 gives kLowBattery, 16 gives kGoOn.
      return query.status.BatteryLifePercent > kMinBatteryPercent ? PowerVerdict::kGoOn
                                                                  : PowerVerdict::kLowBattery;
    default:
      return PowerVerdict::kUnknown;
  }
}

}  // namespace tarnwick
