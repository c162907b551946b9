// How a restart of an adapter reaches every process working on the station. Each process keeps
// its own live registers, so the device console tool cannot restart them itself: it raises the
// adapter's counter in <station>/adapters/<n>/restart.count (8 bytes, mapped shared), and every
// process compares the counter with the value it last saw before each open and each use of a
// handle, and restarts its own copy of the adapter when the counter has moved.
#ifndef KVSIM_STATION_RESTART_COUNTER_H
#define KVSIM_STATION_RESTART_COUNTER_H

#include <cstdint>
#include <string>

#include "diaglib/sim/media/image.h"

namespace kvsim {

inline constexpr const char* kRestartCounterFileName = "restart.count";

std::string RestartCounterPath(const std::string& dir, size_t adapter);

class RestartCounter {
 public:
  RestartCounter() = default;

  // The counter of a station in memory: only this process sees it.
  static RestartCounter InMemory();
  // Maps `path`, creating it with a count of 0 when it does not exist (stations made before
  // restarts were emulated have none). On failure the counter is invalid and `error` says why.
  static RestartCounter MapFile(const std::string& path, std::string* error);

  bool valid() const { return image_.valid(); }
  uint64_t Load() const;
  // Adds one restart; returns the new count.
  uint64_t Raise();

 private:
  uint64_t* Slot() const;

  Image image_;
};

}  // namespace kvsim

#endif  // KVSIM_STATION_RESTART_COUNTER_H
