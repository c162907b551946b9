/*
 * Works out how long each adapter waits for the shared bus and when the last one ends. A timeline
 * with uses left out cannot be replayed beside another active one, so that case returns early with
 * a bound built from totals. Otherwise a queue ordered by time holds at most one pending use per
 * adapter, and granting it queues that adapter's following use.
 */
#include "diaglib/sim/device/shared_bus.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <tuple>

namespace kvsim {

SharedBusResult ReplayOnSharedBus(const std::vector<AdapterTimeline>& adapters) {
  SharedBusResult result;
  result.wait_ns.assign(adapters.size(), 0);
  // One adapter alone never waits, whatever its timeline left out.
  const auto active = std::count_if(adapters.begin(), adapters.end(), [](const AdapterTimeline& t) {
    return !t.uses.empty() || t.hold_ns != 0;
  });
  if (active > 1 && std::any_of(adapters.begin(), adapters.end(),
                                [](const AdapterTimeline& t) { return !t.complete; })) {
    result.exact = false;
    for (const AdapterTimeline& t : adapters) {
      result.bus_ns += t.hold_ns;
      result.wall_ns = std::max(result.wall_ns, t.end_ns);
    }
    result.wall_ns = std::max(result.wall_ns, result.bus_ns);
    return result;
  }
  // (when the adapter next wants the bus, adapter index, index of that use)
  using Next = std::tuple<uint64_t, size_t, size_t>;
  std::priority_queue<Next, std::vector<Next>, std::greater<>> queue;
  for (size_t a = 0; a < adapters.size(); ++a) {
    if (!adapters[a].uses.empty()) {
      queue.emplace(adapters[a].uses[0].start_ns, a, 0);
    }
  }
  uint64_t bus_free_ns = 0;
  while (!queue.empty()) {
    const auto [wants, a, i] = queue.top();
    queue.pop();
    const BusUse& use = adapters[a].uses[i];
    const uint64_t granted = std::max(wants, bus_free_ns);
    result.wait_ns[a] += granted - wants;
    bus_free_ns = granted + use.hold_ns;
    result.bus_ns += use.hold_ns;
    if (i + 1 < adapters[a].uses.size()) {
      // The wait just added must be included: when two adapters both have uses at 0 and 10000,
      // each 100 long, the second waits 100 and asks again at 10100.
      queue.emplace(adapters[a].uses[i + 1].start_ns + result.wait_ns[a], a, i + 1);
    }
  }
  for (size_t a = 0; a < adapters.size(); ++a) {
    result.wall_ns = std::max(result.wall_ns, adapters[a].end_ns + result.wait_ns[a]);
  }
  return result;
}

}  // namespace kvsim
