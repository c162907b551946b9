// Restarts raised through the station's restart counters: the process that works on the adapter
// sees the restart at its next open or transfer, and the restart ends what the driver had set up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::OpenDevice;
using testing::ReadLe;
using testing::TempDir;
using testing::WriteLe;

constexpr uint16_t kPhyBase = 0xE86C;  // power-on value 0xA000
constexpr uint16_t kPhyBasePowerOn = 0xA000;

// Builds the station at `st` under `tmp`, a path that must not exist yet because CreateStation
// refuses one that does. A bad spec fails the test but does not stop the setup.
std::string MakeStation(const TempDir& tmp, std::initializer_list<const char*> specs) {
  const std::string dir = tmp / "st";
  StationSetup setup;
  size_t i = 0;
  for (const char* spec : specs) {
    AdapterSetup a;
    std::string error;
    EXPECT_TRUE(ParseAdapterSpec(spec, i++, &a, &error)) << error;
    setup.station.adapters.push_back(a.desc);
  }
  std::string error;
  EXPECT_TRUE(CreateStation(dir, setup, &error)) << error;
  return dir;
}

// The library works on the station in `dir`, opened as patch64 opens it.
class RestartTest : public ::testing::Test {
 protected:
  // The fatal assertion returns from Use alone; the test body that called it goes on.
  void Use(const std::string& dir) {
    std::string error;
    station_ = Station::Open(dir, &error);
    ASSERT_NE(station_, nullptr) << error;
    UseStation(station_);
  }
  // Runs after a failed test too, so that no test leaves its station in use for the next one.
  void TearDown() override { UseStation(nullptr); }

  std::shared_ptr<Station> station_;
};

// Two adapters are changed alike and only the first is restarted, so the second shows that a
// restart stays with its own adapter.
TEST_F(RestartTest, RaisedElsewhereItEndsTheHandleAndBringsThePowerOnValuesBack) {
  TempDir tmp;
  const std::string dir = MakeStation(tmp, {"chip=KVL3330vA", "chip=KVL3360"});
  Use(dir);
  KvlDeviceEntry first = OpenDevice(0);
  KvlDeviceEntry second = OpenDevice(1);
  ASSERT_TRUE(WriteLe(first, KVL_SPACE_PLA, kPhyBase, 2, 0xB000));
  ASSERT_TRUE(WriteLe(second, KVL_SPACE_PLA, kPhyBase, 2, 0xB000));
  // Programming mode is entered so that there is driver state, besides a register, for the restart
  // to end.
  ASSERT_NE(API_Usb_EnterPGMode(&first), 0u);

  // Another process (its own view of the station) restarts the first adapter.
  std::string error;
  std::shared_ptr<Station> other = Station::Open(dir, &error);
  ASSERT_NE(other, nullptr) << error;
  // CreateStation writes no counter file; opening the station made it with a count of 0, so the
  // first raise returns 1.
  EXPECT_EQ(other->RaiseRestart(0), 1u);

  KvlRegRequest request = testing::Request(kPhyBase & 0xFFFC, 4, KVL_SPACE_PLA);
  // This use is the first to notice the raise: FindByHandle compares count 1 with the 0 last seen,
  // restarts the adapter and marks the handle dead before looking it up.
  EXPECT_EQ(API_DirectReadRegister(&first, &request), 0u) << "the old handle reaches nothing";
  // The count now equals the one last seen, so nothing restarts again, yet the handle stays dead.
  EXPECT_EQ(API_EnableKVNDiag(&first), 0u);
  EXPECT_FALSE(station_->adapter(0).diagnostic_mode());
  EXPECT_FALSE(station_->adapter(0).programming_mode());
  EXPECT_EQ(station_->adapter(0).restarts(), 1u);
  // CloseHandle erases the entry without asking whether the handle is live.
  EXPECT_NE(API_Close(first.Handle), 0u) << "a handle of a restarted adapter still closes";

  KvlDeviceEntry reopened = OpenDevice(0);
  EXPECT_EQ(ReadLe(reopened, KVL_SPACE_PLA, kPhyBase, 2), kPhyBasePowerOn);
  EXPECT_EQ(station_->adapter(0).restarts(), 1u) << "one raise, one restart";

  // The other adapter kept its handle and its registers.
  EXPECT_EQ(ReadLe(second, KVL_SPACE_PLA, kPhyBase, 2), 0xB000u);
  EXPECT_EQ(station_->adapter(1).restarts(), 0u);
  EXPECT_EQ(station_->restart_count(1), 0u);
}

// Opening a station takes the stored count as already seen. Were it to start from 0 instead, the
// first open of the adapter would find 2 raised and carry out a restart nobody asked for since.
TEST_F(RestartTest, RestartsRaisedBeforeTheStationWasOpenedAreBehindIt) {
  TempDir tmp;
  const std::string dir = MakeStation(tmp, {"chip=KVL3330vA"});
  {
    std::string error;
    std::shared_ptr<Station> earlier = Station::Open(dir, &error);
    ASSERT_NE(earlier, nullptr) << error;
    // Raising only adds to the counter file. This station goes away at the end of the block, so
    // the 2 read below must come from the file.
    earlier->RaiseRestart(0);
    earlier->RaiseRestart(0);
  }
  Use(dir);
  EXPECT_EQ(station_->restart_count(0), 2u) << "the count lives in the station";
  KvlDeviceEntry d = OpenDevice(0);
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kPhyBase, 2, 0xB000));
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, kPhyBase, 2), 0xB000u);
  EXPECT_EQ(station_->adapter(0).restarts(), 0u);
}

// The raise and the use happen in one process here, but still meet only in the counter: the
// adapter restarts when the old handle is next used.
TEST_F(RestartTest, StationInMemoryRestartsItsOwnAdapters) {
  testing::TestStation st({"chip=KVL3320B"});
  KvlDeviceEntry d = OpenDevice(0);
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kPhyBase, 2, 0xB000));
  st.station().RaiseRestart(0);
  EXPECT_EQ(API_IsLink(&d), 0u);
  KvlDeviceEntry again = OpenDevice(0);
  EXPECT_EQ(ReadLe(again, KVL_SPACE_PLA, kPhyBase, 2), kPhyBasePowerOn);
}

TEST_F(RestartTest, AMalformedCounterFileIsNamedWhenTheStationOpens) {
  TempDir tmp;
  const std::string dir = MakeStation(tmp, {"chip=KVL3330vA"});
  const std::string counter = RestartCounterPath(dir, 0);
  // The temporary stream closes at the end of this statement, so all 12 bytes are in the file
  // before Open looks for a counter of 8.
  std::ofstream(counter, std::ios::binary) << "twelve bytes";
  std::string error;
  EXPECT_EQ(Station::Open(dir, &error), nullptr);
  EXPECT_NE(error.find(counter), std::string::npos) << error;
  EXPECT_NE(error.find("holds 12 bytes"), std::string::npos) << error;
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
