// Restart of a real device, as the device console's restart command does it: a property change
// through the class installer, which stops the device and starts it again. Windows only; other
// systems have no such device, so every instance ID is "not found" there.
#ifndef KV_TOOLS_DEVCON_DEVICE_H
#define KV_TOOLS_DEVCON_DEVICE_H

#include <ostream>
#include <string>

namespace kvtools {

// Restarts the present device with that instance ID (any letter case) and waits for the class
// installer. Returns the exit code of devcon_report.h; `program` names the tool in error messages.
int RestartDevice(const std::string& program, const std::string& instance_id, std::ostream& out,
                  std::ostream& err);

}  // namespace kvtools

#endif  // KV_TOOLS_DEVCON_DEVICE_H
