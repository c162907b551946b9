// Restart of an emulated adapter: the adapter with the instance ID in the station is restarted
// for every process working on the station, and the call returns once it answers again.
#ifndef KV_TOOLS_DEVCON_EMULATED_H
#define KV_TOOLS_DEVCON_EMULATED_H

#include <ostream>
#include <string>

namespace kvtools {

// Returns the exit code of devcon_report.h; `program` names the tool in error messages.
int RestartEmulatedAdapter(const std::string& program, const std::string& instance_id,
                           const std::string& station_dir, std::ostream& out, std::ostream& err);

}  // namespace kvtools

#endif  // KV_TOOLS_DEVCON_EMULATED_H
