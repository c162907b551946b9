#include "diaglib/sim/station/restart_counter.h"

#include <atomic>
#include <filesystem>
#include <vector>

#include "diaglib/sim/media/host_files.h"

namespace kvsim {
namespace {

constexpr size_t kCounterBytes = sizeof(uint64_t);

// A lock-free 64-bit atomic works on memory shared between processes.
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free);

}  // namespace

std::string RestartCounterPath(const std::string& dir, size_t adapter) {
  return (std::filesystem::path(dir) / "adapters" / std::to_string(adapter) /
          kRestartCounterFileName)
      .string();
}

RestartCounter RestartCounter::InMemory() {
  RestartCounter counter;
  counter.image_ = Image::InMemory(std::vector<uint8_t>(kCounterBytes, 0));
  return counter;
}

RestartCounter RestartCounter::MapFile(const std::string& path, std::string* error) {
  RestartCounter counter;
  // Processes racing here only ever extend an empty file with zeros, which leaves a count
  // already raised untouched.
  if (!EnsureFileSize(path, kCounterBytes, error)) {
    *error = path + ": restart counter: " + *error;
    return counter;
  }
  counter.image_ = Image::MapFile(path, kCounterBytes, error);
  if (!counter.valid()) {
    *error = path + ": " + *error;
  }
  return counter;
}

uint64_t* RestartCounter::Slot() const {
  // The mapping is page-aligned and the heap copy comes from operator new: both suit a uint64_t.
  return reinterpret_cast<uint64_t*>(const_cast<uint8_t*>(image_.bytes().data()));
}

uint64_t RestartCounter::Load() const {
  return valid() ? std::atomic_ref<uint64_t>(*Slot()).load(std::memory_order_acquire) : 0;
}

uint64_t RestartCounter::Raise() {
  return valid() ? std::atomic_ref<uint64_t>(*Slot()).fetch_add(1, std::memory_order_acq_rel) + 1
                 : 0;
}

}  // namespace kvsim
