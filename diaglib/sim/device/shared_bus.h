// The one high-speed bus that every adapter of a station shares. Each adapter keeps its own
// modelled clock (its transfers, its parts' busy times), which meets the clock of the host
// thread calling it (device/host_thread_clock.h): a thread's work on one adapter after another
// lies end to end on the time line, work of separate threads overlaps. What overlapping
// adapters cannot do at the same time is move bytes: the data stage of a transfer holds the bus
// for its bytes at the modelled rate. The station's wall time follows from the adapters'
// timelines by replaying them on the bus in modelled-time order: a transfer that finds the bus
// taken waits, and everything the adapter does after it moves later by that wait. The replay
// depends only on the timelines, so the figure is the same on every run, whatever order the
// host's threads ran in. (A wait moves the adapter's later work, not the calling thread's work
// on other adapters: exact for the tool's jobs, which keep a thread to one adapter when they
// run side by side.)
#ifndef KVSIM_DEVICE_SHARED_BUS_H
#define KVSIM_DEVICE_SHARED_BUS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvsim {

// One transfer's use of the bus: when its data stage starts on the adapter's clock, and
// for how long it holds the bus.
struct BusUse {
  uint64_t start_ns;
  uint32_t hold_ns;
};

// A timeline keeps at most this many uses (16 MB); a longer run keeps its totals only.
inline constexpr std::size_t kMaxBusUses = std::size_t{1} << 20;

struct AdapterTimeline {
  std::vector<BusUse> uses;  // in the order of the adapter's clock
  uint64_t end_ns = 0;       // the adapter's clock when its work ended
  uint64_t hold_ns = 0;      // all its uses together, also those past kMaxBusUses
  bool complete = true;      // false when uses were left out
};

struct SharedBusResult {
  // When the last adapter is done, all starting at 0. Without every use it is the lower bound:
  // the slowest adapter alone, or all the bytes one after the other.
  uint64_t wall_ns = 0;
  bool exact = true;
  uint64_t bus_ns = 0;            // the bus busy with bytes, summed over the adapters
  std::vector<uint64_t> wait_ns;  // per adapter: how long it waited for the bus in all
};

// Replays the timelines on one shared bus; ties go to the lower adapter index.
SharedBusResult ReplayOnSharedBus(const std::vector<AdapterTimeline>& adapters);

}  // namespace kvsim

#endif  // KVSIM_DEVICE_SHARED_BUS_H
