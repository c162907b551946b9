// One thread per adapter, as the tool's parallel job calls the library, while another thread
// lists the adapters.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::OpenDevice;
using testing::ReadLe;
using testing::TestStation;
using testing::WriteLe;

// Four threads write and read back the same register address, each on its own adapter, while a
// fifth thread keeps listing. State shared by mistake between adapters would show up as a wrong
// value or a wrong transfer count.
TEST(Concurrency, ThreadsOnDifferentAdaptersDoNotDisturbEachOther) {
  TestStation st({"chip=KVL3330vA", "chip=KVL3330AM", "chip=KVL3360", "chip=KVL3330BvB"});
  constexpr int kRounds = 300;
  std::vector<KvlDeviceEntry> devices;
  for (size_t i = 0; i < 4; ++i) {
    devices.push_back(OpenDevice(i));
  }
  std::atomic<int> mismatches{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      KvlDeviceEntry d = devices[i];
      for (int round = 0; round < kRounds; ++round) {
        // The adapter index sits in the top byte and the round below it, so no two writes carry
        // the same value: adapter 2 in round 5 writes 0x02000005.
        const uint32_t value = static_cast<uint32_t>(i << 24 | round);
        if (!WriteLe(d, KVL_SPACE_USB, 0x2000, 4, value) ||
            ReadLe(d, KVL_SPACE_USB, 0x2000, 4) != value) {
          ++mismatches;
        }
      }
    });
  }
  std::thread lister([&] {
    while (!done) {
      if (testing::ListDevices().size() != 4) {
        ++mismatches;
      }
    }
  });
  for (std::thread& t : threads) {
    t.join();
  }
  // Set only after the workers are joined, so listing overlaps their whole run. The lister would
  // never end without it.
  done = true;
  lister.join();
  EXPECT_EQ(mismatches, 0);
  for (size_t i = 0; i < 4; ++i) {
    // One write and one read per round make 600 transfers; listing must not add to them.
    EXPECT_EQ(st.adapter(i).stats().transfers(), 2u * kRounds);
  }
}

// The parallel job restarts each adapter at its end while other adapters are still at work.
TEST(Concurrency, RestartingOneAdapterLeavesTheOthersAtWork) {
  TestStation st({"chip=KVL3330vA", "chip=KVL3360"});
  constexpr int kRounds = 300;
  KvlDeviceEntry working = OpenDevice(0);
  std::atomic<int> mismatches{0};
  std::thread worker([&] {
    for (int round = 0; round < kRounds; ++round) {
      const uint32_t value = static_cast<uint32_t>(0x5A000000 | round);
      if (!WriteLe(working, KVL_SPACE_USB, 0x2000, 4, value) ||
          ReadLe(working, KVL_SPACE_USB, 0x2000, 4) != value) {
        ++mismatches;
      }
    }
  });
  std::thread restarter([&] {
    for (int round = 0; round < 50; ++round) {
      // Each round opens a fresh handle, because the restart that follows invalidates it.
      KvlDeviceEntry d = OpenDevice(1);
      st.station().RaiseRestart(1);
      if (API_IsLink(&d) != 0 || API_Close(d.Handle) == 0) {
        ++mismatches;  // the old handle must be dead, and still close
      }
    }
  });
  worker.join();
  restarter.join();
  EXPECT_EQ(mismatches, 0);
  // The restarts must be counted on adapter 1 alone, one for each of the 50 rounds.
  EXPECT_EQ(st.adapter(0).restarts(), 0u);
  EXPECT_EQ(st.adapter(1).restarts(), 50u);
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
