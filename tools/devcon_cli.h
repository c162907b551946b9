// devcon64: the stand-in for the Windows device console tool. It understands
//   devcon64 restart "@<instance id>"
// and finds the adapter with that PnP instance ID in the emulated station.
#ifndef KV_TOOLS_DEVCON_CLI_H
#define KV_TOOLS_DEVCON_CLI_H

#include <ostream>
#include <string>
#include <vector>

namespace kvtools {

// `args` excludes the program name; `station_dir` is the station to look in.
int RunDevcon(const std::vector<std::string>& args, const std::string& station_dir,
              std::ostream& out, std::ostream& err);

}  // namespace kvtools

#endif  // KV_TOOLS_DEVCON_CLI_H
