// The station's time line: a transfer starts when both its calling thread and its adapter are
// free. One thread's work on several adapters adds up, separate threads overlap, and an adapter
// shared by two threads serialises them. The figures do not depend on how the host scheduled
// the threads.
#include "diaglib/sim/device/host_thread_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "diaglib/sim/api/stats_file.h"
#include "diaglib/sim/blocks/eeprom_registers.h"
#include "diaglib/sim/device/transfer_stats.h"
#include "diaglib/sim/testing/flash_driver.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::OpenDevice;
using testing::ReadRaw;
using testing::TestStation;

constexpr uint16_t kReadLength = 4;
constexpr uint64_t kHold = kReadLength * kTransferByteNs;
constexpr uint64_t kCost = kTransferRoundTripNs + kHold;

// The number after `key` in the line of `text` that starts with `line`.
uint64_t Field(const std::string& text, const std::string& line, const std::string& key) {
  const size_t at = text.find(line);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no line " << line << " in\n" << text;
    return 0;
  }
  const size_t field = text.find(" " + key + "=", at);
  const size_t end = text.find('\n', at);
  if (field == std::string::npos || field > end) {
    ADD_FAILURE() << "no " << key << " on line " << line << " in\n" << text;
    return 0;
  }
  return std::stoull(text.substr(field + key.size() + 2));
}

struct Scenario {
  const char* name;
  // The adapters the thread that made the station reads from before it starts the others.
  std::vector<size_t> first;
  // Per started thread, the adapters it reads from, one read each, in order.
  std::vector<std::vector<size_t>> threads;
  uint64_t wall_ns;
  std::vector<uint64_t> end_ns;  // per adapter
};

// `pattern` `times` over, then `after`.
std::vector<size_t> Repeat(const std::vector<size_t>& pattern, int times,
                           const std::vector<size_t>& after = {}) {
  std::vector<size_t> out;
  for (int i = 0; i < times; ++i) {
    out.insert(out.end(), pattern.begin(), pattern.end());
  }
  out.insert(out.end(), after.begin(), after.end());
  return out;
}

// Runs the scenario's threads on a fresh two-adapter station; its figures.
std::string RunScenario(const Scenario& s) {
  TestStation st({"chip=KVL3330vA", "chip=KVL3360"});
  std::vector<KvlDeviceEntry> devices;
  for (size_t i = 0; i < 2; ++i) {
    st.adapter(i).RecordBusUse();
    devices.push_back(OpenDevice(i));
  }
  for (size_t adapter : s.first) {
    EXPECT_EQ(ReadRaw(devices[adapter], KVL_SPACE_USB, 0x2000, kReadLength).size(), kReadLength);
  }
  std::vector<std::thread> threads;
  for (const std::vector<size_t>& plan : s.threads) {
    threads.emplace_back([&devices, &plan] {
      for (size_t adapter : plan) {
        KvlDeviceEntry d = devices[adapter];
        EXPECT_EQ(ReadRaw(d, KVL_SPACE_USB, 0x2000, kReadLength).size(), kReadLength);
      }
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  return StatsText(st.station());
}

TEST(HostThreadClock, SerialWorkAddsUpAndOnlyThreadsOfTheirOwnOverlap) {
  constexpr int kN = 40;
  const Scenario scenarios[] = {
      // The eFuse and EEPROM jobs' pattern: one thread, one adapter after the other.
      {"one thread, adapters one after the other",
       {},
       {Repeat({0}, kN, Repeat({1}, kN))},
       2 * kN * kCost,
       {kN * kCost, 2 * kN * kCost}},
      {"one thread, adapters in turn",
       {},
       {Repeat({0, 1}, kN)},
       2 * kN * kCost,
       {(2 * kN - 1) * kCost, 2 * kN * kCost}},
      // The flash job's pattern: a thread per adapter. Adapter 1's first bytes wait for
      // adapter 0's on the shared bus, and everything it does after moves by that wait.
      {"a thread per adapter",
       {},
       {Repeat({0}, kN), Repeat({1}, kN)},
       kN * kCost + kHold,
       {kN * kCost, kN * kCost}},
      {"two threads on one adapter",
       {},
       {Repeat({0}, kN), Repeat({0}, kN)},
       2 * kN * kCost,
       {2 * kN * kCost}},
      // A thread starts where the thread that started it stood, though its adapter was idle.
      {"a thread started after the first thread's work",
       Repeat({0}, kN),
       {Repeat({1}, kN)},
       2 * kN * kCost,
       {kN * kCost, 2 * kN * kCost}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    const std::string first = RunScenario(s);
    EXPECT_EQ(Field(first, "station ", "wall_ns"), s.wall_ns) << first;
    for (size_t a = 0; a < s.end_ns.size(); ++a) {
      EXPECT_EQ(Field(first, "adapter=" + std::to_string(a) + " ", "end_ns"), s.end_ns[a]) << first;
    }
    // The host schedules the threads differently on each run; the figures stay.
    for (int run = 0; run < 4; ++run) {
      EXPECT_EQ(RunScenario(s), first);
    }
  }
}

// Status reads of a part until it shows idle: how many, or -1 past the bound.
int PollsUntilIdle(const std::function<bool()>& busy) {
  for (int polls = 1; polls <= 100000; ++polls) {
    if (!busy()) {
      return polls;
    }
  }
  return -1;
}

// While the thread works on another adapter, an idle adapter's parts go on with their work:
// the first status read after that long spell elsewhere finds them done.
TEST(HostThreadClock, AnIdleAdaptersPartsFinishWhileTheThreadWorksElsewhere) {
  struct Case {
    const char* name;
    const char* spec;
    // Starts the long work; returns whether the part shows busy.
    std::function<bool(KvlDeviceEntry&)> start;
    std::function<bool(KvlDeviceEntry&)> busy;
  };
  const auto flash_busy = [](KvlDeviceEntry& d) {
    return (testing::FlashDriver(d, testing::kGigabitGen1).ReadStatus() & 0x01) != 0;
  };
  const auto eeprom_busy = [](KvlDeviceEntry& d) {
    return (testing::ReadLe(d, KVL_SPACE_PLA, kEepromCommand, 4) & kEepromWriteBit) != 0;
  };
  const Case cases[] = {
      {"flash block erase, about 150 ms", "chip=KVL3330vA,flash=W25Q80BV",
       [&](KvlDeviceEntry& d) {
         testing::FlashDriver flash(d, testing::kGigabitGen1);
         flash.Enable(true, 1);
         flash.BitBang({0x06}, 0);                    // write enable
         flash.BitBang({0xD8, 0x01, 0x00, 0x00}, 0);  // block erase
         return flash_busy(d);
       },
       flash_busy},
      {"EEPROM write cycle, 5 ms", "chip=KVL3330vA,eeprom=93c66",
       [&](KvlDeviceEntry& d) {
         testing::WriteLe(d, KVL_SPACE_PLA, kEepromAccessEnable, 1, 0x01);
         testing::WriteLe(d, KVL_SPACE_PLA, kEepromCommand, 4, kEepromWriteBit | (3u << 16) | 0x5A);
         return eeprom_busy(d);
       },
       eeprom_busy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool elsewhere : {false, true}) {
      TestStation st({c.spec, "chip=KVL3360"});
      KvlDeviceEntry part = OpenDevice(0);
      KvlDeviceEntry other = OpenDevice(1);
      ASSERT_TRUE(c.start(part));
      for (int i = 0; elsewhere && i < 1000; ++i) {  // 250 ms on the other adapter
        ASSERT_EQ(ReadRaw(other, KVL_SPACE_USB, 0x2000, kReadLength).size(), kReadLength);
      }
      const int polls = PollsUntilIdle([&] { return c.busy(part); });
      if (elsewhere) {
        EXPECT_EQ(polls, 1);
        // The adapter's clock caught up with the thread's, past the other adapter's.
        EXPECT_GT(st.adapter(0).clock_ns(), st.adapter(1).clock_ns());
      } else {
        EXPECT_GT(polls, 1) << "the part is busy for many status reads when nothing else runs";
      }
    }
  }
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
