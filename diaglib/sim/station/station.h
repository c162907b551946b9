// A station at run time: its emulated adapters with their images mapped, the handles the
// library has given out for them, and the restart counters that carry a restart from the device
// console tool to every process working on the station.
#ifndef KVSIM_STATION_STATION_H
#define KVSIM_STATION_STATION_H

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "diaglib/sim/desc/adapter_desc.h"
#include "diaglib/sim/device/emulated_adapter.h"
#include "diaglib/sim/device/host_thread_clock.h"
#include "diaglib/sim/station/restart_counter.h"

namespace kvsim {

class Station {
 public:
  // The station in `dir`; nullptr with one clear error naming the file and the problem when the
  // directory is malformed or incomplete.
  static std::shared_ptr<Station> Open(const std::string& dir, std::string* error);
  // A station whose images live in memory, made with their factory content.
  static std::shared_ptr<Station> InMemory(const StationDesc& desc, std::string* error);

  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  const std::string& directory() const { return directory_; }  // empty in memory
  size_t size() const { return adapters_.size(); }
  EmulatedAdapter& adapter(size_t index) { return *adapters_.at(index); }

  // Handles: never 0 and never KVL_INVALID_HANDLE. Opening an adapter and finding one by its
  // handle first carry out a restart raised since this process last looked: the adapter comes
  // up from power-on and the handles opened before reach nothing (they still close) until it
  // is opened again.
  uint64_t OpenHandle(const uint16_t* device_path);
  bool CloseHandle(uint64_t handle);
  EmulatedAdapter* FindByHandle(uint64_t handle);
  size_t open_handles() const;

  // Asks for a restart of adapter `index`, seen by every process working on the station
  // (this one included); returns the new count.
  uint64_t RaiseRestart(size_t index);
  // How many restarts of adapter `index` have been raised since the station was made.
  uint64_t restart_count(size_t index) const;

 private:
  Station() = default;
  // Null, or the index of the adapter with this path.
  std::optional<size_t> FindByPath(const uint16_t* device_path) const;
  void AddAdapter(std::unique_ptr<EmulatedAdapter> adapter, RestartCounter counter);
  // Under handles_mutex_.
  void CatchUpRestart(size_t index);

  std::string directory_;
  // Its adapters and calling threads keep time in it; the thread that made the station is its
  // first.
  std::shared_ptr<ClockDomain> clock_domain_ = std::make_shared<ClockDomain>();
  std::vector<std::unique_ptr<EmulatedAdapter>> adapters_;
  std::vector<RestartCounter> restart_counters_;
  mutable std::mutex handles_mutex_;
  struct Handle {
    size_t adapter;
    bool live;  // false once the adapter restarted
  };
  std::vector<uint64_t> restarts_seen_;  // per adapter, the count this process last acted on
  std::map<uint64_t, Handle> handles_;
  uint64_t next_handle_ = 0x1000;
};

}  // namespace kvsim

#endif  // KVSIM_STATION_STATION_H
