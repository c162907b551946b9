/*
 * Turns one restart command into an exit code. The arguments are parsed first, and only a valid
 * instance ID goes on to the emulated or the real restart, whose exit code is returned as it is.
 */
#include "tools/devcon_cli.h"

#include "tools/devcon_args.h"
#include "tools/devcon_device.h"
#include "tools/devcon_emulated.h"
#include "tools/devcon_report.h"

namespace kvtools {

int RunDevcon(const std::string& program, const std::vector<std::string>& args,
              const RestartTarget& target, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<std::string> id = ParseRestartArgs(args, &error);
  if (!id) {
    err << program << ": " << error << "\nUsage: " << program << " restart \"@<instance id>\"\n";
    return kDevconUsage;
  }
  if (target.emulated) {
    return RestartEmulatedAdapter(program, *id, target.station_dir, out, err);
  }
  return RestartDevice(program, *id, out, err);
}

}  // namespace kvtools
