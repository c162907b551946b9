// The shared bus replay: bytes never overlap, busy times do, and the figure does not depend on
// the order the timelines come in beyond the tie rule.
#include "diaglib/sim/device/shared_bus.h"

#include <gtest/gtest.h>

namespace kvsim {
namespace KV_UNITY_ID {

TEST(SharedBus, OneAdapterNeverWaits) {
  const SharedBusResult r = ReplayOnSharedBus({{{{0, 100}, {100, 100}, {5000, 50}}, 6000}});
  EXPECT_EQ(r.wall_ns, 6000u);
  EXPECT_EQ(r.bus_ns, 250u);
  EXPECT_EQ(r.wait_ns[0], 0u);
}

// Two adapters that both want the bus at 0 for 100 ns: the second waits 100 ns, and its later
// work (a busy time, then another transfer) moves by as much.
TEST(SharedBus, BytesWaitForTheBusAndTheWaitCarriesOn) {
  const AdapterTimeline same{{{0, 100}, {10'000, 100}}, 20'000};
  const SharedBusResult r = ReplayOnSharedBus({same, same});
  EXPECT_EQ(r.wait_ns[0], 0u);
  EXPECT_EQ(r.wait_ns[1], 100u);
  EXPECT_EQ(r.wall_ns, 20'100u);
  EXPECT_EQ(r.bus_ns, 400u);
}

// Busy times overlap: adapters that use the bus in turns while the others' parts are busy
// end together.
TEST(SharedBus, BusyTimesOfDifferentAdaptersOverlap) {
  const SharedBusResult r = ReplayOnSharedBus(
      {{{{0, 100}, {1'000'000, 100}}, 2'000'000}, {{{200, 100}, {1'000'200, 100}}, 2'000'000}});
  EXPECT_EQ(r.wall_ns, 2'000'000u);
  EXPECT_EQ(r.wait_ns[1], 0u);
}

// A bus that is busy all the time serialises the bytes: the wall time is their sum.
TEST(SharedBus, ASaturatedBusAddsUpTheBytes) {
  std::vector<AdapterTimeline> adapters(4);
  for (AdapterTimeline& t : adapters) {
    for (uint64_t k = 0; k < 10; ++k) {
      t.uses.push_back({k * 100, 100});
    }
    t.end_ns = 1000;
  }
  const SharedBusResult r = ReplayOnSharedBus(adapters);
  EXPECT_EQ(r.wall_ns, 4000u);
  EXPECT_EQ(r.bus_ns, 4000u);
}

TEST(SharedBus, AnAdapterWithoutTransfersCountsWithItsEnd) {
  const SharedBusResult r = ReplayOnSharedBus({{{}, 0}, {{{0, 10}}, 500}});
  EXPECT_EQ(r.wall_ns, 500u);
}

// A timeline that had to leave uses out gives the lower bound, and says so: the slowest adapter
// alone, or all the bytes one after the other.
TEST(SharedBus, AnIncompleteTimelineGivesTheLowerBound) {
  AdapterTimeline cut{{{0, 100}}, 1000, 700, false};
  AdapterTimeline whole{{{0, 100}}, 900, 600, true};
  SharedBusResult r = ReplayOnSharedBus({cut, whole});
  EXPECT_FALSE(r.exact);
  EXPECT_EQ(r.wall_ns, 1300u);
  whole.end_ns = 5000;
  r = ReplayOnSharedBus({cut, whole});
  EXPECT_EQ(r.wall_ns, 5000u);
  // Alone, it never waits: its own end is exact.
  r = ReplayOnSharedBus({cut, {{}, 0}});
  EXPECT_TRUE(r.exact);
  EXPECT_EQ(r.wall_ns, 1000u);
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
