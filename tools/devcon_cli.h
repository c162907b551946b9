// devcon64 (and devcon32): the stand-in for the Windows device console tool. It understands
//   devcon64 restart "@<instance id>"
// finds the adapter with that PnP instance ID in the emulated station, restarts it and returns
// once the adapter answers again. Every process working on the station sees the restart.
#ifndef KV_TOOLS_DEVCON_CLI_H
#define KV_TOOLS_DEVCON_CLI_H

#include <ostream>
#include <string>
#include <vector>

namespace kvtools {

// `program` names the tool in messages; `args` excludes the program name; `station_dir` is the
// station to look in. Exit codes: 0 restarted, 1 not found or failed, 2 usage.
int RunDevcon(const std::string& program, const std::vector<std::string>& args,
              const std::string& station_dir, std::ostream& out, std::ostream& err);

}  // namespace kvtools

#endif  // KV_TOOLS_DEVCON_CLI_H
