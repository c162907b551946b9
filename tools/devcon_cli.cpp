#include "tools/devcon_cli.h"

#include <algorithm>
#include <cctype>

#include "diaglib/sim/station/station_files.h"

namespace kvtools {
namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// "@ID" or "\"@ID\"" (a caller may pass the quotes through) to ID; empty when not an ID.
std::string InstanceIdOf(std::string argument) {
  if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"') {
    argument = argument.substr(1, argument.size() - 2);
  }
  return argument.size() > 1 && argument[0] == '@' ? argument.substr(1) : std::string();
}

}  // namespace

int RunDevcon(const std::vector<std::string>& args, const std::string& station_dir,
              std::ostream& out, std::ostream& err) {
  if (args.size() != 2 || args[0] != "restart" || InstanceIdOf(args[1]).empty()) {
    err << "Usage: devcon64 restart \"@<instance id>\"\n";
    return 2;
  }
  const std::string id = InstanceIdOf(args[1]);
  kvsim::StationDesc station;
  std::string error;
  if (!kvsim::ReadStationDesc(station_dir, &station, &error)) {
    err << "devcon64: " << error << "\n";
    return 1;
  }
  for (size_t i = 0; i < station.adapters.size(); ++i) {
    if (SameIgnoringCase(station.adapters[i].instance_id, id)) {
      // Found; the restart itself (reloading the autoload content) is not emulated yet, and a
      // restart that did not happen must not be reported as done.
      out << station.adapters[i].instance_id << ": adapter " << i << " found\n";
      err << "devcon64: restarting an emulated adapter is not built yet; nothing was done\n";
      return 1;
    }
  }
  out << "No matching devices found.\n";
  return 1;
}

}  // namespace kvtools
