/*
 * Runs the adapter search against simulated stations and checks which adapters are kept, how they
 * are numbered and which handles stay open. A StationRun is built from adapter specs, options are
 * set in its context, then Search fills the context's adapters. Order turns the result into the
 * last bytes of the MAC addresses, so an expected list such as {3, 2, 1} names station adapters
 * counted from 1. The number of open handles on the station shows whether refused or surplus
 * devices were let go.
 */
#include "patch/adapter/adapter_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/base/result_codes.h"
#include "tests/support/station_run.h"

namespace KV_UNITY_ID {

// The MAC address's last byte of each adapter in NicIndex order: which station adapter it is
// (kvsim gives adapter n the MAC ending in n + 1).
std::vector<int> Order(StationRun& run) {
  std::vector<int> order;
  for (int32_t i = 0; i < run.context()->AdapterCount; ++i) {
    // The position in the adapter table and the stored NicIndex have to agree after the sort.
    EXPECT_EQ(run.adapter(i).NicIndex, static_cast<uint32_t>(i));
    order.push_back(run.adapter(i).Device.MacAddress[5]);
  }
  return order;
}

// The hub decides first and the port second. In the first case the adapters with MAC ending 1, 2
// and 3 sit at hub 1 port 3, hub 1 port 1 and hub 0 port 2, which gives 3, 2, 1. In the path cases
// the text before the "{" and the hub and port would both give the station order, so the expected
// lists can only come from the text after the "{".
TEST(SearchAdapters, NumbersTheAdaptersByHubAndPort) {
  struct Case {
    const char* name;
    std::initializer_list<std::string> station;
    uint32_t osVersion;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"two on hub 1, one on hub 0",
       {"chip=KVL3330AM,hub=1,port=3", "chip=KVL3360,hub=1,port=1", "chip=KVL3320B,hub=0,port=2"},
       7,
       {3, 2, 1}},
      {"three hubs",
       {"chip=KVL3330vA,hub=5,port=1", "chip=KVL3330vA,hub=2,port=9",
        "chip=KVL3330vA,hub=3,port=1"},
       4,
       {2, 3, 1}},
      {"one adapter", {"chip=KVL3360,hub=4,port=4"}, 7, {1}},
      // Systems before Vista know no positions: the device paths decide, after their "{".
      {"by path on an old system",
       {"chip=KVL3330vA,hub=0,port=1,path=\\\\?\\usb#a#{30}",
        "chip=KVL3330vA,hub=0,port=2,path=\\\\?\\usb#b#{1}",
        "chip=KVL3330vA,hub=0,port=3,path=\\\\?\\usb#c#{2}"},
       3,
       {2, 3, 1}},
      {"by path when one has no position",
       {"chip=KVL3330vA,hub=1,port=1,path=x{b}", "chip=KVL3330vA,hub=65535,port=65535,path=y{a}"},
       7,
       {2, 1}},
  };
  for (const Case& c : cases) {
    StationRun run(c.station);
    // Set before the search, because the numbering depends on it: 4 still sorts by position, 3
    // sorts by path.
    run.context()->OsVersion = c.osVersion;
    ASSERT_EQ(run.Search(), 0u) << c.name << "\n" << run.Log();
    EXPECT_EQ(Order(run), c.order) << c.name;
    for (int32_t i = 0; i < run.context()->AdapterCount; ++i) {
      EXPECT_EQ(run.adapter(i).HandleOpen, 1u) << c.name;
      EXPECT_EQ(run.adapter(i).DiagEnabled, 1u) << c.name;
    }
    // Counted on the station's side, so a handle left open but missing from the adapter table
    // would show.
    EXPECT_EQ(run.station().open_handles(), c.order.size()) << c.name;
  }
}

// The list follows the new numbers, not the station order: the adapter given last is on hub 0 and
// becomes #00. The port comes before the hub in each line, so port 3 on hub 1 reads "0003 - 0001".
// Console and log have to carry the same text.
TEST(SearchAdapters, ListsWhatItAccepted) {
  StationRun run(
      {"chip=KVL3330AM,hub=1,port=3", "chip=KVL3360,hub=1,port=1", "chip=KVL3320B,hub=0,port=2"});
  ASSERT_EQ(run.Search(), 0u);
  EXPECT_EQ(run.context()->AdapterCount, 3);
  const std::string listing =
      "Korvane, patch64, v2.0.10.4,03/18/2019\n\n"
      "#00 Korvane USB 10/100 LAN (02:CB:5E:00:00:03) - KVL3320B - 01 - N/A - 0002 - 0000 - 00\n"
      "#01 Korvane USB 10/100/1G/2.5G LAN (02:CB:5E:00:00:02) - KVL3360 - 07 - KV 00 02 - 0001 - "
      "0001 - 10\n"
      "#02 Korvane USB 10/100/1000 LAN (02:CB:5E:00:00:01) - KVL3330AM - 04 - KV 00 01 - 0003 - "
      "0001 - 00\n\n";
  EXPECT_NE(run.Console().find(listing), std::string::npos) << run.Console();
  EXPECT_NE(run.Log().find(listing), std::string::npos);
}

// Checks both sides of the limit: 16 adapters are accepted, while the seventeenth ends the search
// and has the handles of all 17 closed.
TEST(SearchAdapters, SeventeenAdaptersAreTooManyAndAllLetGo) {
  for (size_t adapters : {16u, 17u}) {
    StationRun run({});
    std::vector<std::string> specs(adapters, "chip=KVL3330vA");
    // The number of adapters is known only at run time, so the station is put together here from
    // parsed specs and replaces the empty one of the StationRun.
    kvsim::StationDesc desc;
    for (size_t i = 0; i < adapters; ++i) {
      kvsim::AdapterSetup setup;
      std::string error;
      ASSERT_TRUE(kvsim::ParseAdapterSpec(specs[i], i, &setup, &error)) << error;
      desc.adapters.push_back(setup.desc);
    }
    std::string error;
    auto station = kvsim::Station::InMemory(desc, &error);
    ASSERT_NE(station, nullptr) << error;
    kvsim::UseStation(station);
    // Result lines are printed only with this set; without it the missing "Error (" below would
    // prove nothing.
    run.context()->LogResult = 1;
    const uint32_t result = run.Search();
    if (adapters == 16) {
      EXPECT_EQ(result, 0u);
      EXPECT_EQ(run.context()->AdapterCount, 16);
      EXPECT_EQ(station->open_handles(), 16u);
    } else {
      EXPECT_EQ(result, kTooManyAdapters);
      EXPECT_NE(run.Log().find("More than 16 adapters !!!\n"), std::string::npos);
      EXPECT_EQ(run.Log().find("Error ("), std::string::npos);  // 30 has no result text
      EXPECT_EQ(run.context()->AdapterCount, 0);
      EXPECT_EQ(station->open_handles(), 0u);
    }
    kvsim::UseStation(nullptr);
  }
}

// The numbers in kept are last MAC bytes, so {2} is the second adapter of the station. A station
// without devices gives E_PG_NIC_NOT_EXIST, the same as one with nothing usable, because the
// library's listing succeeds with a count of 0. J2500U is kept by the partner brand alone.
TEST(SearchAdapters, KeepsOnlyUsableAdaptersOfThisBrand) {
  struct Case {
    const char* name;
    std::initializer_list<std::string> station;
    bool partnerBrand;
    uint32_t result;
    std::vector<int> kept;
    const char* message;  // with /log
  };
  const Case cases[] = {
      {"devices of another kind are passed over",
       {"chip=KVL3330vA,kind=3", "chip=KVL3330vA", "chip=KVL3360,kind=7"},
       false,
       0,
       {2},
       ""},
      {"only devices of another kind",
       {"chip=KVL3330vA,kind=3"},
       false,
       E_PG_NIC_NOT_EXIST,
       {},
       "Error (E_PG_NIC_NOT_EXIST): Korvane NIC not exist\n"},
      {"no device at all",
       {},
       false,
       E_PG_NIC_NOT_EXIST,
       {},
       "Error (E_PG_NIC_NOT_EXIST): Korvane NIC not exist\n"},
      {"the partner's product is refused by the standard brand",
       {"chip=J2500U", "chip=KVL3360"},
       false,
       0,
       {2},
       ""},
      {"the partner brand keeps only its product",
       {"chip=KVL3360", "chip=J2500U", "chip=KVL3330vA"},
       true,
       0,
       {2},
       ""},
      {"nothing of this brand",
       {"chip=J2500U"},
       false,
       E_PG_NIC_NOT_EXIST,
       {},
       "Error (E_PG_NIC_NOT_EXIST): Korvane NIC not exist\n"},
  };
  for (const Case& c : cases) {
    StationRun run(c.station, c.partnerBrand);
    run.context()->LogResult = 1;
    EXPECT_EQ(run.Search(), c.result) << c.name;
    // After a failed search AdapterCount is still 0, so Order gives the empty list these rows
    // expect.
    EXPECT_EQ(Order(run), c.kept) << c.name;
    EXPECT_EQ(run.station().open_handles(), c.kept.size()) << c.name;
    // An empty message is found in any text, so this line checks only the rows that name a
    // message.
    EXPECT_NE(run.Log().find(c.message), std::string::npos) << c.name << "\n" << run.Log();
    // A refused device leaves diagnostic mode again.
    for (size_t i = 0; i < run.station().size(); ++i) {
      bool kept = false;
      for (int mac : c.kept) {
        // Station adapter i has the MAC ending in i + 1, which links the simulator's index to the
        // kept list.
        kept = kept || mac == static_cast<int>(i + 1);
      }
      EXPECT_EQ(run.sim(i).diagnostic_mode(), kept) << c.name << " adapter " << i;
    }
  }
}

// A refused device must not lend what identification read to the next device in its slot.
TEST(SearchAdapters, NextAdapterStartsFromACleanSlot) {
  // The first chip's lot code is read before its eFuse read fails and refuses it.
  StationRun run({"chip=KVL3330AM,lot=AB1234", "chip=KVL3330vA"});
  // The first adapter is refused while it occupies slot 0, so the second one is written to slot 0
  // as well. Its lot code must then be all zeros and its product index its own 7, not the 9 of a
  // KVL3330AM.
  run.AddFault(0, "efuse-busy,cmd=read");
  ASSERT_EQ(run.Search(), 0u);
  ASSERT_EQ(run.context()->AdapterCount, 1);
  const Adapter& kept = run.adapter(0);
  EXPECT_EQ(kept.Device.MacAddress[5], 2);
  EXPECT_EQ(kept.ProductIndex, 7);
  EXPECT_EQ(kept.LotCode, (std::array<uint8_t, 12>{}));
  EXPECT_EQ(run.station().open_handles(), 1u);
}

// Without identification no brand check takes place, so J2500U is accepted here although the
// standard brand refuses it in identify mode. The adapters are still sorted: hub 1 comes before
// hub 2, giving {2, 1}. Zero transfers show that the chips were not touched, and no listing is
// printed.
TEST(SearchAdapters, OpenOnlyModeLeavesTheChipsAlone) {
  StationRun run({"chip=KVL3330vA,hub=2", "chip=J2500U,hub=1"});
  ASSERT_EQ(run.Search(SearchMode::kOpenOnly), 0u);
  EXPECT_EQ(run.context()->AdapterCount, 2);
  EXPECT_EQ(Order(run), (std::vector<int>{2, 1}));
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(run.adapter(i).IcCode, 0);
    EXPECT_EQ(run.adapter(i).HandleOpen, 1u);
    EXPECT_EQ(run.adapter(i).DiagEnabled, 0u);
    EXPECT_FALSE(run.sim(i).diagnostic_mode());
    EXPECT_EQ(run.sim(i).stats().transfers(), 0u);
  }
  EXPECT_EQ(run.Console().find("Korvane, patch64"), std::string::npos);
}

// Calls the function directly on a table entry, so the test has to do what the search does first:
// copy the listed device into IoDevices and open it.
TEST(MPGetAdapterInfo, AsksFiveTimesBeforeGivingUp) {
  for (bool unplugged : {false, true}) {
    StationRun run({"chip=KVL3330vA,hub=3,port=7"});
    std::vector<KvlDeviceEntry> table = kvsim::testing::ListDevices();
    KvlDeviceEntry& entry = run.context()->IoDevices[0];
    entry = table.at(0);
    entry.Handle = API_Open(entry.DevicePath);
    // Unplugged only after the opening, so that the handle is a real one and it is the information
    // call that fails.
    if (unplugged) {
      run.sim(0).Unplug();
    }
    StdoutCapture console;
    // Cleared so that the sum below holds only the waits of this call: five failures of 1000 ms
    // each give 5000.
    run.context()->QuickWaitedMs = 0;
    EXPECT_EQ(MPGetAdapterInfo(run.context(), 0), unplugged ? 0u : 1u);
    // A second's wait after each failed call, the fifth included.
    EXPECT_EQ(run.context()->QuickWaitedMs, unplugged ? 5000u : 0u);
    const std::string log = run.Log();
    if (unplugged) {
      EXPECT_NE(log.find("MPGetAdapterInfo ====>\n Adapter 0 Get Info 1 time(s)...\n"),
                std::string::npos)
          << log;
      EXPECT_NE(log.find(" Adapter 0 Get Info 5 time(s)...\n"), std::string::npos);
      EXPECT_EQ(log.find("6 time(s)"), std::string::npos);
      // The closing trace line belongs to the success path, so a call that gives up must not print
      // it.
      EXPECT_EQ(log.find("<==== MPGetAdapterInfo"), std::string::npos);
    } else {
      EXPECT_EQ(log, "MPGetAdapterInfo ====>\n<==== MPGetAdapterInfo\n");
      EXPECT_EQ(entry.HubNo, 3);
      EXPECT_EQ(entry.PortNo, 7);
    }
  }
}

}  // namespace KV_UNITY_ID
