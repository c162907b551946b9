#include "tools/devcon_cli.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "diaglib/sim/station/station.h"
#include "kvldiag.h"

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

std::optional<size_t> FindAdapter(kvsim::Station& station, const std::string& id) {
  for (size_t i = 0; i < station.size(); ++i) {
    if (SameIgnoringCase(station.adapter(i).desc().instance_id, id)) {
      return i;
    }
  }
  return std::nullopt;
}

// The adapter is back when it can be opened again; opening it also restarts this process's own
// copy of it.
bool AnswersAgain(kvsim::Station& station, size_t index) {
  const std::string& path = station.adapter(index).desc().device_path;
  uint16_t wide[KVL_DEVICE_PATH_CHARS] = {};
  std::copy_n(path.begin(), std::min<size_t>(path.size(), KVL_DEVICE_PATH_CHARS - 1), wide);
  const uint64_t handle = station.OpenHandle(wide);
  return handle != KVL_INVALID_HANDLE && station.CloseHandle(handle);
}

}  // namespace

int RunDevcon(const std::string& program, const std::vector<std::string>& args,
              const std::string& station_dir, std::ostream& out, std::ostream& err) {
  if (args.size() != 2 || args[0] != "restart" || InstanceIdOf(args[1]).empty()) {
    err << "Usage: " << program << " restart \"@<instance id>\"\n";
    return 2;
  }
  const std::string id = InstanceIdOf(args[1]);
  std::string error;
  std::shared_ptr<kvsim::Station> station = kvsim::Station::Open(station_dir, &error);
  if (station == nullptr) {
    err << program << ": " << error << "\n";
    return 1;
  }
  const std::optional<size_t> index = FindAdapter(*station, id);
  // An unplugged adapter is not on the bus, so there is nothing to restart.
  if (!index || !station->adapter(*index).Present()) {
    out << "No matching devices found.\n";
    return 1;
  }
  const std::string& name = station->adapter(*index).desc().instance_id;
  station->RaiseRestart(*index);
  if (!AnswersAgain(*station, *index)) {
    out << name << ": Restart failed\n";
    return 1;
  }
  out << name << ": Restarted\n1 device(s) restarted.\n";
  return 0;
}

}  // namespace kvtools
