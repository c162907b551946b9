#include "diaglib/sim/api/library.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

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

std::shared_ptr<Station> LoadFromDisk() {
  const std::string dir = StationDirectory();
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
  }
  return current.station;
}

void UseStation(std::shared_ptr<Station> station) {
  Current& current = TheCurrent();
  std::lock_guard lock(current.mutex);
  current.station = std::move(station);
}

}  // namespace kvsim
