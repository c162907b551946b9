#include "tools/devcon_emulated.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "diaglib/sim/station/station.h"
#include "kvldiag.h"
#include "platform/ascii_case.h"
#include "tools/devcon_report.h"

namespace kvtools {
namespace {

std::optional<size_t> FindAdapter(kvsim::Station& station, const std::string& id) {
  for (size_t i = 0; i < station.size(); ++i) {
    if (platform::EqualsNoCase(station.adapter(i).desc().instance_id, id)) {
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

int RestartEmulatedAdapter(const std::string& program, const std::string& instance_id,
                           const std::string& station_dir, std::ostream& out, std::ostream& err) {
  std::string error;
  std::shared_ptr<kvsim::Station> station = kvsim::Station::Open(station_dir, &error);
  if (station == nullptr) {
    err << program << ": emulated station " << station_dir << ": " << error << "\n";
    return kDevconFailed;
  }
  const std::optional<size_t> index = FindAdapter(*station, instance_id);
  // An unplugged adapter is not on the bus, so there is nothing to restart.
  if (!index || !station->adapter(*index).Present()) {
    return ReportNotFound(out);
  }
  const std::string& name = station->adapter(*index).desc().instance_id;
  station->RaiseRestart(*index);
  if (!AnswersAgain(*station, *index)) {
    err << program << ": " << name << " does not answer after its restart\n";
    return ReportRestart(out, name, RestartOutcome::kFailed);
  }
  return ReportRestart(out, name, RestartOutcome::kRestarted);
}

}  // namespace kvtools
