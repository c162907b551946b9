/*
 * Brings a station to life from a directory or from a description, and translates the library's
 * handles into emulated adapters. Both factories feed AddAdapter, which keeps adapters, counters
 * and last-seen counts under the same index. A raised restart is only a changed counter until
 * OpenHandle or FindByHandle next looks at that adapter; CatchUpRestart then carries it out under
 * handles_mutex_.
 */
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
  // The constructor is private, which rules out std::make_shared.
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
    RestartCounter counter = RestartCounter::MapFile(RestartCounterPath(dir, i), error);
    if (!counter.valid()) {
      return nullptr;
    }
    auto adapter = std::make_unique<EmulatedAdapter>(desc.adapters[i], std::move(media));
    // Only a station on disk gets an audit log; InMemory has no directory to keep one in.
    adapter->SetEfuseAuditLog(EfuseAuditPath(dir, i));
    station->AddAdapter(std::move(adapter), std::move(counter));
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
    station->AddAdapter(std::make_unique<EmulatedAdapter>(adapter, std::move(media)),
                        RestartCounter::InMemory());
  }
  return station;
}

void Station::AddAdapter(std::unique_ptr<EmulatedAdapter> adapter, RestartCounter counter) {
  // Restarts raised before this process opened the station are behind it: its adapters start
  // from power-on anyway.
  restarts_seen_.push_back(counter.Load());
  // Moved only after its count was read above.
  restart_counters_.push_back(std::move(counter));
  adapter->JoinClockDomain(clock_domain_);
  adapters_.push_back(std::move(adapter));
}

// Windows compares device paths without regard to letter case.
std::optional<size_t> Station::FindByPath(const uint16_t* device_path) const {
  for (size_t index = 0; index < adapters_.size(); ++index) {
    const std::string& path = adapters_[index]->desc().device_path;
    size_t i = 0;
    for (; i < path.size() && i < KVL_DEVICE_PATH_CHARS; ++i) {
      const uint16_t c = device_path[i];
      // std::tolower takes only values an unsigned char can hold, so wider characters are turned
      // away first and never match.
      if (c > 0x7F || std::tolower(c) != std::tolower(static_cast<unsigned char>(path[i]))) {
        break;
      }
    }
    // Both strings must end together: against the path "ab", a device path "abc" stops at i = 2 on
    // 'c' instead of the terminator and does not match. The length check comes before the read, to
    // stay inside the buffer.
    if (i == path.size() && i < KVL_DEVICE_PATH_CHARS && device_path[i] == 0) {
      return index;
    }
  }
  return std::nullopt;
}

void Station::CatchUpRestart(size_t index) {
  const uint64_t raised = restart_counters_[index].Load();
  if (raised == restarts_seen_[index]) {
    return;
  }
  // Takes over the whole count, so several raises between two looks make one restart: from 2 seen
  // to 5 raised, Restart runs once.
  restarts_seen_[index] = raised;
  adapters_[index]->Restart();
  for (auto& [number, handle] : handles_) {
    if (handle.adapter == index) {
      handle.live = false;
    }
  }
}

uint64_t Station::OpenHandle(const uint16_t* device_path) {
  const std::optional<size_t> index =
      device_path != nullptr ? FindByPath(device_path) : std::nullopt;
  if (!index || !adapters_[*index]->Present()) {
    return KVL_INVALID_HANDLE;
  }
  std::lock_guard lock(handles_mutex_);
  // Must come before the new handle is stored, or a pending restart would mark that handle dead as
  // well.
  CatchUpRestart(*index);
  const uint64_t handle = next_handle_++;
  handles_[handle] = {*index, true};
  return handle;
}

// False for an unknown handle or a second close. Dead handles stay in the map, and in
// open_handles(), until closed here.
bool Station::CloseHandle(uint64_t handle) {
  std::lock_guard lock(handles_mutex_);
  return handles_.erase(handle) == 1;
}

EmulatedAdapter* Station::FindByHandle(uint64_t handle) {
  std::lock_guard lock(handles_mutex_);
  auto it = handles_.find(handle);
  if (it == handles_.end()) {
    return nullptr;
  }
  // May clear `live` on this very entry, so the flag is read afterwards. Nothing is inserted or
  // erased, which keeps `it` valid.
  CatchUpRestart(it->second.adapter);
  return it->second.live ? adapters_[it->second.adapter].get() : nullptr;
}

size_t Station::open_handles() const {
  std::lock_guard lock(handles_mutex_);
  return handles_.size();
}

// Needs no lock, as the counter is atomic. An index out of range throws std::out_of_range.
uint64_t Station::RaiseRestart(size_t index) {
  return restart_counters_.at(index).Raise();
}

uint64_t Station::restart_count(size_t index) const {
  return restart_counters_.at(index).Load();
}

}  // namespace kvsim
