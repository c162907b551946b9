// The benchmark's figures: the transfers an adapter made, its modelled time, and the station's
// wall time with the bytes of every adapter on one bus.
#include "diaglib/sim/api/stats_file.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "diaglib/sim/device/transfer_stats.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::OpenDevice;
using testing::ReadRaw;
using testing::TestStation;

TEST(StatsFile, NamesEachAdapterThatWorkedAndTheStationWallTime) {
  TestStation st({"chip=KVL3330vA", "chip=KVL3360", "chip=KVL3330AM"});
  for (size_t i = 0; i < 3; ++i) {
    st.adapter(i).RecordBusUse();
  }
  KvlDeviceEntry a = OpenDevice(0);
  KvlDeviceEntry b = OpenDevice(1);
  st.adapter(0).ResetStats();
  st.adapter(1).ResetStats();
  // A thread per adapter, started while the station's first thread waits: the two reads
  // overlap on the station's time line.
  std::vector<std::thread> threads;
  for (KvlDeviceEntry* d : {&a, &b}) {
    threads.emplace_back(
        [d] { EXPECT_EQ(ReadRaw(*d, KVL_SPACE_USB, 0x2000, 1000).size(), 1000u); });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  const std::string text = StatsText(st.station());
  const uint64_t one = kTransferRoundTripNs + 1000 * kTransferByteNs;
  EXPECT_NE(text.find("adapter=0 transfers=1 reads=1 writes=0 bytes_read=1000 bytes_written=0 "
                      "largest=1000 device_ns=" +
                      std::to_string(one) + " bus_wait_ns=0 end_ns=" + std::to_string(one) + "\n"),
            std::string::npos)
      << text;
  // Adapter 1's bytes came at the same modelled time and waited for adapter 0's.
  EXPECT_NE(
      text.find("adapter=1 transfers=1 reads=1 writes=0 bytes_read=1000 bytes_written=0 "
                "largest=1000 device_ns=" +
                std::to_string(one) + " bus_wait_ns=25000 end_ns=" + std::to_string(one) + "\n"),
      std::string::npos)
      << text;
  // Adapter 2 did nothing and is left out.
  EXPECT_EQ(text.find("adapter=2 "), std::string::npos) << text;
  EXPECT_NE(text.find("station adapters=2 wall_ns=" + std::to_string(one + 25000) +
                      " bus_ns=50000 exact=1\n"),
            std::string::npos)
      << text;
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
