// A station at run time: its emulated adapters with their images mapped, and the handles the
// library has given out for them.
#ifndef KVSIM_STATION_STATION_H
#define KVSIM_STATION_STATION_H

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "diaglib/sim/device/emulated_adapter.h"
#include "diaglib/sim/station/adapter_desc.h"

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

  // Handles: never 0 and never KVL_INVALID_HANDLE.
  uint64_t OpenHandle(const uint16_t* device_path);
  bool CloseHandle(uint64_t handle);
  EmulatedAdapter* FindByHandle(uint64_t handle);
  size_t open_handles() const;

 private:
  Station() = default;
  EmulatedAdapter* FindByPath(const uint16_t* device_path);

  std::string directory_;
  std::vector<std::unique_ptr<EmulatedAdapter>> adapters_;
  mutable std::mutex handles_mutex_;
  std::map<uint64_t, EmulatedAdapter*> handles_;
  uint64_t next_handle_ = 0x1000;
};

}  // namespace kvsim

#endif  // KVSIM_STATION_STATION_H
