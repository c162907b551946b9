// Faults as the tool meets them: transfers that fail by a pattern, and an adapter that stops
// answering.
#include <gtest/gtest.h>

#include "diaglib/sim/station/fault_text.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::ListDevices;
using testing::OpenDevice;
using testing::ReadRaw;
using testing::TestStation;
using testing::WriteLe;

// Builds a fault from the text form, so the tests cover the parser as well. A spec that does not
// parse fails the test but does not stop it; the caller still gets the FaultDesc.
FaultDesc Fault(const char* spec) {
  FaultDesc fault;
  std::string error;
  EXPECT_TRUE(ParseFaultSpec(spec, &fault, &error)) << spec << ": " << error;
  return fault;
}

// One transfer of a sequence: a read or write of 4 bytes in a space at an address.
struct Step {
  char kind;  // 'r' or 'w'
  uint8_t space;
  uint16_t address;
};

// "1" for a transfer that succeeded, "0" for one that failed.
std::string Outcomes(KvlDeviceEntry& d, const std::vector<Step>& steps) {
  std::string outcome;
  for (const Step& s : steps) {
    // A read counts as failed when it brings back no bytes. A failed step does not end the
    // sequence, so the outcome string has one character per step and can be compared by position.
    const bool ok = s.kind == 'r' ? !ReadRaw(d, s.space, s.address, 4).empty()
                                  : WriteLe(d, s.space, s.address, 4, 0);
    outcome += ok ? '1' : '0';
  }
  return outcome;
}

std::vector<Step> Reads(size_t n, uint8_t space = KVL_SPACE_PLA, uint16_t address = 0xE610) {
  return std::vector<Step>(n, Step{'r', space, address});
}

// Checks at, count, dir, space, addr and p together with the order of the transfers. The n-th
// character of `outcomes` belongs to the n-th step.
TEST(FaultInjection, TransferFaultsStrikeByTheirPattern) {
  // The addresses probe the range edges: 4 bytes at E610 reach up to E613, and C050 lies one past
  // the range C000-C04F.
  const std::vector<Step> mixed = {{'r', KVL_SPACE_PLA, 0xE610}, {'w', KVL_SPACE_PLA, 0xE610},
                                   {'r', KVL_SPACE_USB, 0xE610}, {'w', KVL_SPACE_USB, 0xC050},
                                   {'r', KVL_SPACE_PLA, 0xDD00}, {'r', KVL_SPACE_PLA, 0xE610}};
  struct Case {
    const char* fault;
    std::vector<Step> steps;
    const char* outcomes;
  };
  // The counters advance on matching transfers only. With at=2,count=2,space=pla the matches in
  // `mixed` are steps 1, 2, 5 and 6, so the second and third of them, steps 2 and 5, fail: 101101.
  // With addr=E612 the steps at E610 fail, since their four bytes cover E612: 000110. With p=1
  // each match from the at-th on fails, as the draw stays below 1.
  const std::vector<Case> cases = {
      {"transfer", Reads(4), "0111"},
      {"transfer,at=3", Reads(5), "11011"},
      {"transfer,at=2,count=3", Reads(6), "100011"},
      {"transfer,at=4,count=ever", Reads(7), "1110000"},
      {"transfer,count=ever,dir=write", mixed, "101011"},
      {"transfer,count=ever,dir=read,space=usb", mixed, "110111"},
      {"transfer,count=ever,addr=E612", mixed, "000110"},
      {"transfer,count=ever,addr=C000-C04F", mixed, "111111"},
      {"transfer,count=ever,addr=C000-C050,space=usb", mixed, "111011"},
      {"transfer,at=2,count=2,space=pla", mixed, "101101"},
      {"transfer,p=1", Reads(4), "0000"},
      {"transfer,p=1,at=3", Reads(4), "1100"},
  };
  for (const Case& c : cases) {
    // A new station for each case starts the adapter without faults from the case before and with
    // its transfer and match counters at zero.
    TestStation st({"chip=KVL3330vA"});
    KvlDeviceEntry d = OpenDevice(0);
    st.adapter(0).AddFault(Fault(c.fault));
    EXPECT_EQ(Outcomes(d, c.steps), c.outcomes) << c.fault;
  }
}

TEST(FaultInjection, ProbabilityIsRepeatableBySeed) {
  // Each call builds its own station and fault, so no generator state carries over and two runs
  // can differ only through the spec.
  auto pattern = [](const char* fault) {
    TestStation st({"chip=KVL3330vA"});
    KvlDeviceEntry d = OpenDevice(0);
    st.adapter(0).AddFault(Fault(fault));
    return Outcomes(d, Reads(200));
  };
  const std::string a = pattern("transfer,p=0.3,seed=7");
  EXPECT_EQ(a, pattern("transfer,p=0.3,seed=7"));
  EXPECT_NE(a, pattern("transfer,p=0.3,seed=8"));
  // 200 reads at p=0.3 should fail about 60 times. The limits of 30 and 90 lie more than four
  // standard deviations (about 6.5 each) away, so they catch a wrong probability without depending
  // on the exact sequence.
  const auto failures = std::count(a.begin(), a.end(), '0');
  EXPECT_GT(failures, 30);
  EXPECT_LT(failures, 90);
}

TEST(FaultInjection, FailedWriteNeverReachesTheChip) {
  TestStation st({"chip=KVL3330vA"});
  KvlDeviceEntry d = OpenDevice(0);
  // The default count of 1 and dir=write use the fault up on the write below, so the read after it
  // goes through and shows what the register really holds.
  st.adapter(0).AddFault(Fault("transfer,dir=write"));
  EXPECT_FALSE(WriteLe(d, KVL_SPACE_PLA, 0xE84C, 1, 0x00));
  // Still 0x40 and not the 0x00 that was sent: the failed write had no effect on the register.
  EXPECT_EQ(testing::ReadLe(d, KVL_SPACE_PLA, 0xE84C, 1), 0x40u);
  EXPECT_EQ(st.adapter(0).stats().failed, 1u);
}

TEST(FaultInjection, UnpluggedAdapterStopsAnsweringAfterItsTransfers) {
  TestStation st({"chip=KVL3330vA,link=1", "chip=KVL3360"});
  KvlDeviceEntry d = OpenDevice(0);
  // With after=3 the first three transfers succeed and the fourth finds the adapter gone. A second
  // adapter is in the station to show that the fault stays with its own adapter.
  st.adapter(0).AddFault(Fault("unplug,after=3"));
  EXPECT_EQ(Outcomes(d, Reads(5)), "11100");
  // Calls on the handle opened earlier report failure with 0 once the adapter is gone; closing is
  // the exception, so a host can still clean up.
  EXPECT_EQ(API_IsLink(&d), 0u);
  EXPECT_EQ(API_GetAdapterInfo(&d), 0u);
  uint32_t value = 0;
  EXPECT_EQ(API_ReadbcdDevice(&d, &value), 0u);
  EXPECT_EQ(API_EnableKVNDiag(&d), 0u);
  EXPECT_EQ(API_Usb_EnterPGMode(&d), 0u);
  EXPECT_NE(API_Close(d.Handle), 0u) << "the handle can still be let go";
  // Gone from the list; the other adapter is not affected.
  std::vector<KvlDeviceEntry> listed = ListDevices();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].UsbVendorId, 0x3A7E);
  EXPECT_EQ(API_Open(d.DevicePath), KVL_INVALID_HANDLE);
  // Index 0 now means the second adapter, because the unplugged one has left the list.
  KvlDeviceEntry other = OpenDevice(0);
  EXPECT_EQ(Outcomes(other, Reads(3)), "111");
  // Plugged back in, it answers again.
  st.adapter(0).Replug();
  EXPECT_EQ(ListDevices().size(), 2u);
}

// The fault is part of the adapter's description before the station is built, so the adapter is
// gone before its first transfer. The station is put together by hand here because the fault goes
// into the AdapterDesc itself.
TEST(FaultInjection, AdapterUnpluggedFromTheStartIsNotListed) {
  StationDesc desc;
  AdapterSetup a;
  AdapterSetup b;
  std::string error;
  ASSERT_TRUE(ParseAdapterSpec("chip=KVL3330vA", 0, &a, &error));
  ASSERT_TRUE(ParseAdapterSpec("chip=KVL3360", 1, &b, &error));
  a.desc.faults.push_back(Fault("unplug"));
  // This copies a.desc, so the fault has to be in it by now; a.desc itself is still needed below
  // for the device path.
  desc.adapters = {a.desc, b.desc};
  std::shared_ptr<Station> station = Station::InMemory(desc, &error);
  ASSERT_NE(station, nullptr) << error;
  UseStation(station);
  std::vector<KvlDeviceEntry> listed = ListDevices();
  ASSERT_EQ(listed.size(), 1u);
  // API_Open takes 16-bit characters. Going through unsigned char keeps a byte above 7F from being
  // sign-extended, and the zero fill supplies the terminator.
  uint16_t path[KVL_DEVICE_PATH_CHARS] = {};
  for (size_t i = 0; i < a.desc.device_path.size(); ++i) {
    path[i] = static_cast<unsigned char>(a.desc.device_path[i]);
  }
  EXPECT_EQ(API_Open(path), KVL_INVALID_HANDLE);
  // Takes the station installed above away again, so that later tests do not work on it.
  UseStation(nullptr);
}

// A bare fault name is parsed and printed again; the printed text spells out the defaults, which
// makes them visible to the test.
TEST(FaultSpec, DefaultsOfTheFlashFaults) {
  EXPECT_EQ(FaultSpecText(Fault("flash-program")), "flash-program,page=0000-FFFF,at=1,count=1");
  EXPECT_EQ(FaultSpecText(Fault("flash-busy")), "flash-busy,at=1");
  EXPECT_EQ(FaultSpecText(Fault("flash-status-lost")), "flash-status-lost,at=1,count=1");
}

TEST(FaultSpec, DefaultsOfTheEfuseAndBusyFaults) {
  EXPECT_EQ(FaultSpecText(Fault("efuse-busy")), "efuse-busy,cmd=any");
  EXPECT_EQ(FaultSpecText(Fault("efuse-unburnable")), "efuse-unburnable,pos=0000-FFFF,bits=FF");
  EXPECT_EQ(FaultSpecText(Fault("busy")), "busy,space=any,addr=0000-FFFF");
  EXPECT_EQ(FaultSpecText(Fault("eeprom-busy")), "eeprom-busy,cmd=any");
  EXPECT_EQ(FaultSpecText(Fault("eeprom-wrong")), "eeprom-wrong,word=00-FF,count=1,bits=0001");
  EXPECT_EQ(FaultSpecText(Fault("eeprom-lost")), "eeprom-lost,word=00-FF,count=1");
}

// TransferFails acts on transfer and unplug faults only. The busy fault covers the address read
// here, yet it concerns the chip's status bits and leaves the transfer itself alone.
TEST(FaultInjection, EfuseAndBusyFaultsNeverFailTransfers) {
  TestStation st({"chip=KVL3330vA"});
  KvlDeviceEntry d = OpenDevice(0);
  st.adapter(0).AddFault(Fault("efuse-busy"));
  st.adapter(0).AddFault(Fault("efuse-unburnable"));
  st.adapter(0).AddFault(Fault("busy"));
  EXPECT_EQ(Outcomes(d, Reads(3, KVL_SPACE_PLA, 0xDD00)), "111");
  EXPECT_EQ(st.adapter(0).stats().failed, 0u);
}

TEST(FaultSpec, TextRoundTripsAndBadTextIsRefused) {
  // Equality holds only for text in the printed form, with the fields in printing order and the
  // defaults written out, so these specs are given that way.
  for (const char* text :
       {"transfer,dir=read,space=pla,addr=E612-E612,at=2,count=3",
        "transfer,dir=any,space=any,addr=0000-FFFF,at=1,count=ever",
        "transfer,dir=write,space=usb,addr=D000-D0FF,at=5,p=0.25,seed=9",
        // A probability needing more than six digits is shown in full, not rounded.
        "transfer,dir=any,space=any,addr=0000-FFFF,at=1,p=0.123456789,seed=3", "unplug,after=12",
        "efuse-busy,cmd=program", "efuse-busy,cmd=any", "efuse-unburnable,pos=0040-0047,bits=81",
        "busy,space=usb,addr=CFFE-CFFE", "busy,space=any,addr=E404-E84E", "eeprom-busy,cmd=write",
        "eeprom-wrong,word=40-40,count=3,bits=8001", "eeprom-lost,word=00-7F,count=ever",
        "flash-program,page=0100-01FF,at=1,count=ever", "flash-program,page=0000-FFFF,at=2,count=3",
        "flash-busy,at=4", "flash-status-lost,at=3,count=1", "flash-protected"}) {
    EXPECT_EQ(FaultSpecText(Fault(text)), text);
  }
  // Covers unknown kinds and fields, reversed ranges, values too wide for their field, and fields
  // that belong to another kind. An eFuse command is called program and an EEPROM command write,
  // and neither takes the other's word. Counting starts at 1, so at=0 is refused, and so is
  // count=0, since an endless fault is spelled count=ever.
  for (const char* bad : {"",
                          "flaky",
                          "transfer,dir=sideways",
                          "transfer,addr=10000",
                          "transfer,addr=20-10",
                          "transfer,at=0",
                          "transfer,count=0",
                          "transfer,p=1.5",
                          "transfer,p=x",
                          "unplug,at=3",
                          "transfer,colour",
                          "efuse-busy,cmd=write",
                          "efuse-busy,addr=10",
                          "efuse-unburnable,bits=0",
                          "efuse-unburnable,bits=100",
                          "efuse-unburnable,pos=20-10",
                          "busy,space=dash",
                          "busy,cmd=read",
                          "busy,addr=E84E-E404",
                          "eeprom-busy,cmd=program",
                          "eeprom-wrong,word=100",
                          "eeprom-wrong,bits=0",
                          "eeprom-wrong,bits=10000",
                          "eeprom-lost,bits=1",
                          "eeprom-lost,count=0",
                          "eeprom-lost,word=20-10",
                          "flash-program,page=10000",
                          "flash-program,addr=10",
                          "flash-busy,count=2",
                          "flash-status-lost,page=1",
                          "flash-protected,at=1",
                          "flash-program,count=0"}) {
    FaultDesc fault;
    std::string error;
    EXPECT_FALSE(ParseFaultSpec(bad, &fault, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
