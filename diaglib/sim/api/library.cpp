#include "diaglib/sim/api/library.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "diaglib/sim/api/stats_file.h"
#include "diaglib/sim/station/station_files.h"

namespace kvsim {
namespace {

struct Current {
  std::mutex mutex;
  std::shared_ptr<Station> station;
};

Current& TheCurrent() {
  static Current current;
  return current;
}

bool StationNamed() {
  const char* env = std::getenv("KVL_SIM");
  return env != nullptr && *env != '\0';
}

// On Windows our library takes the vendor's name and place: a tree holding it must never pass
// for a real station, so the first use says what it is.
void SayEmulationOnce([[maybe_unused]] const std::string& dir) {
#if defined(_WIN32)
  static std::once_flag said;
  std::call_once(said, [&dir] {
    std::fprintf(stderr,
                 "KvlDirectDiagLib64.dll: emulated adapters of the station in %s, not the "
                 "vendor's library: nothing here reaches a real adapter\n",
                 dir.c_str());
  });
#endif
}

std::shared_ptr<Station> LoadFromDisk() {
  const std::string dir = StationDirectory();
  SayEmulationOnce(dir);
  std::error_code ec;
  std::string error;
  // A named station is never made up: a mistyped $KVL_SIM would otherwise give a fresh station
  // that the operator did not mean, and another process in the same run could use the real one.
  if (StationNamed() && !std::filesystem::exists(std::filesystem::path(dir) / "station.json", ec)) {
    std::fprintf(stderr, "kvldiag: KVL_SIM names %s, which holds no emulated station\n",
                 dir.c_str());
    return nullptr;
  }
  if (!std::filesystem::exists(dir, ec)) {
    if (CreateStation(dir, DefaultStationSetup(), &error)) {
      std::fprintf(stderr, "kvldiag: no emulated station found; created the default one in %s\n",
                   dir.c_str());
    } else if (!std::filesystem::exists(dir, ec)) {
      std::fprintf(stderr, "kvldiag: cannot create the default station: %s\n", error.c_str());
      return nullptr;
    }
    // Otherwise another process created it first; use theirs.
  }
  std::shared_ptr<Station> station = Station::Open(dir, &error);
  if (station == nullptr) {
    std::fprintf(stderr, "kvldiag: %s\n", error.c_str());
  }
  return station;
}

const char* StatsPath() {
  const char* env = std::getenv("KVL_SIM_STATS");
  return env != nullptr && *env != '\0' ? env : nullptr;
}

void WriteStatsAtExit() {
  Current& current = TheCurrent();
  std::lock_guard lock(current.mutex);
  if (current.station != nullptr && !AppendStatsFile(*current.station, StatsPath())) {
    std::fprintf(stderr, "kvldiag: cannot write the figures to %s\n", StatsPath());
  }
}

// With $KVL_SIM_STATS set, the station keeps its shared-bus timeline and its figures go to
// that file when the process ends.
void KeepFigures(Station& station) {
  if (StatsPath() == nullptr) {
    return;
  }
  for (size_t i = 0; i < station.size(); ++i) {
    station.adapter(i).RecordBusUse();
  }
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(WriteStatsAtExit); });
}

}  // namespace

std::string StationDirectory() {
  const char* env = std::getenv("KVL_SIM");
  return env != nullptr && *env != '\0' ? env : "sim";
}

std::shared_ptr<Station> CurrentStation() {
  Current& current = TheCurrent();
  std::lock_guard lock(current.mutex);
  if (current.station == nullptr) {
    current.station = LoadFromDisk();
    if (current.station != nullptr) {
      KeepFigures(*current.station);
    }
  }
  return current.station;
}

void UseStation(std::shared_ptr<Station> station) {
  Current& current = TheCurrent();
  std::lock_guard lock(current.mutex);
  current.station = std::move(station);
}

}  // namespace kvsim
