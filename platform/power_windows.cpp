#include "platform/power.h"

#include <windows.h>

#include "platform/windows_text.h"

namespace platform {

// The Windows edition asks the real host, whatever a station directory says.
PowerQuery QuerySystemPowerStatus(const HostEnvironment&) {
  PowerQuery q;
  SYSTEM_POWER_STATUS status{};
  if (!::GetSystemPowerStatus(&status)) {
    q.error = "GetSystemPowerStatus: " + SystemMessage(::GetLastError());
    return q;
  }
  q.ok = true;
  q.status.ACLineStatus = status.ACLineStatus;
  q.status.BatteryLifePercent = status.BatteryLifePercent;
  return q;
}

}  // namespace platform
