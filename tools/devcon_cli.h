// devcon64 (and devcon32): the device restart tool the console tool starts as
//   devcon64 restart "@<instance id>"
// It restarts the emulated adapter with that PnP instance ID when an emulated station is in use
// (devcon_target.h), else the real device through SetupAPI (devcon_device.h), and prints and
// exits as the device console does (devcon_report.h).
#ifndef KV_TOOLS_DEVCON_CLI_H
#define KV_TOOLS_DEVCON_CLI_H

#include <ostream>
#include <string>
#include <vector>

#include "tools/devcon_target.h"

namespace kvtools {

// `program` names the tool in messages; `args` excludes the program name. Bad usage is refused
// before any station or device is looked at.
int RunDevcon(const std::string& program, const std::vector<std::string>& args,
              const RestartTarget& target, std::ostream& out, std::ostream& err);

}  // namespace kvtools

#endif  // KV_TOOLS_DEVCON_CLI_H
