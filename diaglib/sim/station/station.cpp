#include "diaglib/sim/station/station.h"

#include <cctype>

#include "diaglib/sim/media/factory_content.h"
#include "diaglib/sim/station/adapter_rules.h"
#include "diaglib/sim/station/station_files.h"
#include "kvldiag.h"

namespace kvsim {

std::shared_ptr<Station> Station::Open(const std::string& dir, std::string* error) {
  StationDesc desc;
  if (!ReadStationDesc(dir, &desc, error)) {
    return nullptr;
  }
  std::shared_ptr<Station> station(new Station());
  station->directory_ = dir;
  for (size_t i = 0; i < desc.adapters.size(); ++i) {
    AdapterMedia media;
    for (const MediumSpec& medium : MediaOf(desc.adapters[i])) {
      const std::string path = ImagePath(dir, i, medium.medium);
      media[medium.medium] = Image::MapFile(path, medium.size, error);
      if (!media[medium.medium].valid()) {
        *error = path + ": " + *error;
        return nullptr;
      }
    }
    station->adapters_.push_back(
        std::make_unique<EmulatedAdapter>(desc.adapters[i], std::move(media)));
  }
  return station;
}

std::shared_ptr<Station> Station::InMemory(const StationDesc& desc, std::string* error) {
  if (std::string problem = ValidateStation(desc); !problem.empty()) {
    *error = problem;
    return nullptr;
  }
  std::shared_ptr<Station> station(new Station());
  for (const AdapterDesc& adapter : desc.adapters) {
    AdapterMedia media;
    for (const MediumSpec& medium : MediaOf(adapter)) {
      media[medium.medium] = Image::InMemory(FactoryContent(adapter, medium));
    }
    station->adapters_.push_back(std::make_unique<EmulatedAdapter>(adapter, std::move(media)));
  }
  return station;
}

// Windows compares device paths without regard to letter case.
EmulatedAdapter* Station::FindByPath(const uint16_t* device_path) {
  for (auto& adapter : adapters_) {
    const std::string& path = adapter->desc().device_path;
    size_t i = 0;
    for (; i < path.size() && i < KVL_DEVICE_PATH_CHARS; ++i) {
      const uint16_t c = device_path[i];
      if (c > 0x7F || std::tolower(c) != std::tolower(static_cast<unsigned char>(path[i]))) {
        break;
      }
    }
    if (i == path.size() && i < KVL_DEVICE_PATH_CHARS && device_path[i] == 0) {
      return adapter.get();
    }
  }
  return nullptr;
}

uint64_t Station::OpenHandle(const uint16_t* device_path) {
  EmulatedAdapter* adapter = device_path != nullptr ? FindByPath(device_path) : nullptr;
  if (adapter == nullptr || !adapter->Present()) {
    return KVL_INVALID_HANDLE;
  }
  std::lock_guard lock(handles_mutex_);
  const uint64_t handle = next_handle_++;
  handles_[handle] = adapter;
  return handle;
}

bool Station::CloseHandle(uint64_t handle) {
  std::lock_guard lock(handles_mutex_);
  return handles_.erase(handle) == 1;
}

EmulatedAdapter* Station::FindByHandle(uint64_t handle) {
  std::lock_guard lock(handles_mutex_);
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : it->second;
}

size_t Station::open_handles() const {
  std::lock_guard lock(handles_mutex_);
  return handles_.size();
}

}  // namespace kvsim
