// The registers the tool drives around programming, through the library's C interface: reset
// and autoload bits, the MCU status, the flash hand-over, patch RAM, breakpoints, the power
// management registers and the LED.
#include <gtest/gtest.h>

#include "diaglib/sim/blocks/breakpoint_registers.h"
#include "diaglib/sim/blocks/flash_borrow.h"
#include "diaglib/sim/blocks/led_register.h"
#include "diaglib/sim/blocks/mcu_status.h"
#include "diaglib/sim/blocks/patch_ram.h"
#include "diaglib/sim/blocks/power_management.h"
#include "diaglib/sim/blocks/reset_control.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::OpenDevice;
using testing::ReadLe;
using testing::TestStation;
using testing::WriteLe;

// Turns a fault specification into the form AddFault takes. A specification that does not parse
// fails the test with the parser's message; EXPECT is used because ASSERT cannot return from a
// function with a value.
FaultDesc Fault(const char* spec) {
  FaultDesc fault;
  std::string error;
  EXPECT_TRUE(ParseFaultSpec(spec, &fault, &error)) << spec << ": " << error;
  return fault;
}

// Reads of `address` until `bits` read as `wanted` (at most `bound`); the number of reads, or -1.
int ReadsUntil(KvlDeviceEntry& d, uint8_t space, uint16_t address, uint16_t width, uint32_t bits,
               uint32_t wanted, int bound = 50) {
  // Counting starts at 1 and includes the read that shows the wanted bits. A flag that is busy for
  // three reads therefore gives 4, and one that never changes gives -1 after `bound` reads.
  for (int reads = 1; reads <= bound; ++reads) {
    if ((ReadLe(d, space, address, width) & bits) == wanted) {
      return reads;
    }
  }
  return -1;
}

// Runs `f` on the chip's block of type Block, inside WithChip. The lambdas passed in return by
// value, so a test gets a copy of, say, the write log and can compare it after the chip access has
// ended.
template <typename Block, typename F>
auto InBlock(EmulatedAdapter& a, F&& f) {
  return a.WithChip([&](Chip& chip) {
    Block* block = chip.Find<Block>();
    EXPECT_NE(block, nullptr);
    return f(*block);
  });
}

TEST(ResetControl, EachFamilyResetsThroughItsOwnRegister) {
  struct Case {
    const char* spec;
    uint16_t address;
    uint16_t width;
    uint32_t bit;
  };
  // Address, width and bit of the reset request differ between the chips, while the effects
  // checked below are the same for all of them.
  const Case cases[] = {
      {"chip=KVL3320B", 0xD800, 1, 0x01},    {"chip=KVL3330vA", 0xD430, 2, 0x0004},
      {"chip=KVL3330vC", 0xD430, 2, 0x0004}, {"chip=KVL3330BvB", 0xCFFE, 1, 0x01},
      {"chip=KVL3360", 0xCFFE, 1, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    TestStation st({c.spec});
    KvlDeviceEntry d = OpenDevice(0);
    // Both registers are moved off their power-on values first; otherwise reading those values
    // back would not prove that a reset took place.
    ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, 0xE813, 1, 0x10));  // Tx/Rx off
    ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, 0xFC26, 2, 0x8000));
    ASSERT_TRUE(WriteLe(d, KVL_SPACE_USB, c.address, c.width, c.bit));
    EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xE813, 1), 0x0Cu) << "power-on value back";
    EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xFC26, 2), 0u);
    // The request bit does not stick: it reads 0 once the reset is done.
    EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, c.address, c.width), 0u);
    // Exactly one reset is counted, so neither bringing the station up nor the two register writes
    // above add to the count.
    EXPECT_EQ(InBlock<ResetControl>(st.adapter(0), [](ResetControl& r) { return r.resets(); }), 1u);
  }
}

// IC code 8 takes the software reset only after bit 8 of USB 0xD81C is set; without it the
// request is ignored and the chip goes on as it was.
TEST(ResetControl, IcCode8ResetsOnlyWhenEnabled) {
  struct Case {
    const char* name;
    uint32_t enable;  // written to USB 0xD81C first
    uint32_t resets;
  };
  // 0x00FF sets the whole low byte and still enables nothing, which pins the condition to bit 8
  // (0x0100).
  const Case cases[] = {
      {"not enabled", 0x0000, 0},
      {"other bits only", 0x00FF, 0},
      {"enabled", 0x0100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestStation st({"chip=KVL3330vBseries"});
    KvlDeviceEntry d = OpenDevice(0);
    ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, 0xE813, 1, 0x10));  // Tx/Rx off
    ASSERT_TRUE(WriteLe(d, KVL_SPACE_USB, 0xD81C, 2, c.enable));
    // The register keeps what was written even when that does not enable the reset.
    EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, 0xD81C, 2), c.enable);
    ASSERT_TRUE(WriteLe(d, KVL_SPACE_USB, 0xD430, 2, 0x0004));
    EXPECT_EQ(InBlock<ResetControl>(st.adapter(0), [](ResetControl& r) { return r.resets(); }),
              c.resets);
    // An ignored request leaves the 0x10 written above in place; an accepted one brings back 0x0C.
    EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xE813, 1), c.resets != 0 ? 0x0Cu : 0x10u);
    // The request bit reads 0 in both cases, so it does not tell whether the chip was reset.
    EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, 0xD430, 2), 0u);
    // A reset brings the enable bit back to its power-on value.
    EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, 0xD81C, 2), c.resets != 0 ? 0u : c.enable);
  }
}

TEST(ResetControl, AutoloadBitReadsBusyAFewTimesUnlessTheChipNeverFinishes) {
  for (const bool stuck : {false, true}) {
    SCOPED_TRACE(stuck ? "busy fault" : "working chip");
    TestStation st({"chip=KVL3330BvB"});
    KvlDeviceEntry d = OpenDevice(0);
    if (stuck) {
      st.adapter(0).AddFault(Fault("busy,space=usb,addr=CFFE"));
    }
    // A marker value: a reset would turn it back into 0x0C, an autoload must leave it alone.
    ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, 0xE813, 1, 0x10));
    ASSERT_TRUE(WriteLe(d, KVL_SPACE_USB, 0xCFFE, 1, 0x02));
    // The extra read is the one that finds the bit clear. With the fault the bit is still set
    // after all 50 reads, hence -1.
    EXPECT_EQ(ReadsUntil(d, KVL_SPACE_USB, 0xCFFE, 1, 0x02, 0),
              stuck ? -1 : kAutoloadBusyReads + 1);
    EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xE813, 1), 0x10u) << "an autoload is no reset";
    // An autoload is counted when it finishes, not when it is requested, so the stuck chip shows
    // none.
    EXPECT_EQ(InBlock<ResetControl>(st.adapter(0), [](ResetControl& r) { return r.autoloads(); }),
              stuck ? 0u : 1u);
  }
}

TEST(McuStatus, BusyAfterPowerOnForAFewReads) {
  for (const bool stuck : {false, true}) {
    TestStation st({"chip=KVL3330vBseries"});
    KvlDeviceEntry d = OpenDevice(0);
    if (stuck) {
      st.adapter(0).AddFault(Fault("busy,space=usb,addr=E404"));
    }
    // The station has just been built, so this counts the busy reads that follow power-on, plus
    // the first one that is not busy.
    EXPECT_EQ(ReadsUntil(d, KVL_SPACE_USB, kMcuStatus, 1, kMcuBusy, 0),
              stuck ? -1 : kMcuStartReads + 1);
    // The transfer itself succeeds but the value is dropped: the working chip still reads 0, and
    // the stuck one reads 1 because it is busy anyway.
    EXPECT_TRUE(WriteLe(d, KVL_SPACE_USB, kMcuStatus, 1, 0x01));
    EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, kMcuStatus, 1), stuck ? 1u : 0u) << "read-only";
    // A hard reset starts the busy period afresh, so the first read afterwards is busy on the
    // working chip as well.
    ASSERT_NE(API_UsbExtDbgFlag(&d, KVL_EXT_DBG_HARD_RESET), 0u);
    EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, kMcuStatus, 1), 1u) << "starting again";
  }
}

TEST(FlashBorrow, TheInterfaceIsFreeSoonAfterARequest) {
  struct Case {
    const char* name;
    uint16_t address;
    uint16_t width;
    uint32_t value;
    const char* fault;
    int reads;  // until the free bit, -1: never
  };
  // Either register can ask for the interface. The third case writes a bit next to the request bit
  // 0x8000 to show that only the right bit counts, and the last makes a valid request that a busy
  // fault on the status register holds up.
  const Case cases[] = {
      {"release request", kFlashRelease, 1, 0x08, nullptr, kFlashFreeReads},
      {"borrow request", kFlashBorrow, 4, 0x8000, nullptr, kFlashFreeReads},
      {"other bits ask for nothing", kFlashBorrow, 4, 0x4000, nullptr, -1},
      {"the firmware never lets go", kFlashBorrow, 4, 0x8000, "busy,space=pla,addr=E84E", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestStation st({"chip=KVL3330BvB"});
    KvlDeviceEntry d = OpenDevice(0);
    if (c.fault != nullptr) {
      st.adapter(0).AddFault(Fault(c.fault));
    }
    // The interface must not be free before the request, or the count below would prove nothing.
    EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, kFlashStatus, 2) & kFlashFree, 0u);
    ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, c.address, c.width, c.value));
    // Unlike the busy counts of the autoload and the MCU, no 1 is added here: kFlashFreeReads
    // includes the read that shows the free bit.
    EXPECT_EQ(ReadsUntil(d, KVL_SPACE_PLA, kFlashStatus, 2, kFlashFree, kFlashFree), c.reads);
    // The request register keeps its value whether or not the interface was granted.
    EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, c.address, c.width), c.value);
  }
}

TEST(FlashBorrow, SoftwareCannotSetTheFreeBitItself) {
  TestStation st({"chip=KVL3330BvB"});
  KvlDeviceEntry d = OpenDevice(0);
  // Of 0x8200 only the bit 0x0200 is dropped; 0x8000 in the same write is kept, so the register is
  // not read-only as a whole.
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kFlashStatus, 4, 0x8200));
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, kFlashStatus, 4), 0x8000u);
}

TEST(PatchRam, KeepsWhatIsWrittenLogsThePiecesAndForgetsAtPowerOn) {
  TestStation st({"chip=KVL3330vBseries"});
  KvlDeviceEntry d = OpenDevice(0);
  EmulatedAdapter& a = st.adapter(0);
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, 0xF800, 4, 0x12345678));
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_USB, 0xF842, 2, 0xBEEF));
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xF800, 4), 0x12345678u);
  EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, 0xF842, 2), 0xBEEFu);
  EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, 0xF800, 4), 0u) << "two separate RAMs";
  // Each write is logged as space, address and length, in the order of arrival; the reads in
  // between leave no entry.
  const std::vector<PatchRamWrite> expected = {{Space::kPla, 0xF800, 4}, {Space::kUsb, 0xF842, 2}};
  EXPECT_EQ(InBlock<PatchRam>(a, [](PatchRam& r) { return r.writes(); }), expected);
  a.Restart();
  // Looks at the RAM directly, so no read transfer is involved. The first byte was not 0 before
  // the restart, as the write at 0xF800 covered it.
  EXPECT_EQ(InBlock<PatchRam>(a, [](PatchRam& r) { return r.bytes(Space::kPla)[0]; }), 0u);
}

TEST(Breakpoints, ArmedUntilEveryRegisterIsClear) {
  TestStation st({"chip=KVL3330BvB"});
  KvlDeviceEntry d = OpenDevice(0);
  EmulatedAdapter& a = st.adapter(0);
  auto armed = [&](Space space) {
    return InBlock<BreakpointRegisters>(a, [&](BreakpointRegisters& b) { return b.Armed(space); });
  };
  EXPECT_FALSE(armed(Space::kPla));
  // 0xFC48 is the last register of the range, so this also shows that the mapping and the check
  // reach its end.
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_USB, 0xFC48, 2, 0x0001));
  EXPECT_TRUE(armed(Space::kUsb));
  EXPECT_FALSE(armed(Space::kPla));
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_USB, 0xFC48, 2, 0));
  EXPECT_FALSE(armed(Space::kUsb));
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, 0xFC26, 2, 0x8000));
  // The PLA side is cleared by the restart here, not by writing zero as on the USB side above.
  a.Restart();
  EXPECT_FALSE(armed(Space::kPla));
}

TEST(PatchRam, ASoftwareResetKeepsTheUsbPatchAndItsBreakpoints) {
  TestStation st({"chip=KVL3330vBseries"});
  KvlDeviceEntry d = OpenDevice(0);
  // Fills the same patch word and breakpoint register in both spaces, so that after a reset any
  // difference between them comes from the reset. It is a lambda without a result, as ASSERT
  // needs.
  auto load = [&] {
    for (uint8_t space : {KVL_SPACE_PLA, KVL_SPACE_USB}) {
      ASSERT_TRUE(WriteLe(d, space, 0xF800, 4, 0x12345678));
      ASSERT_TRUE(WriteLe(d, space, 0xFC26, 2, 0x8000));
    }
  };
  load();
  // This has to come before the request: without the enable bit the chip ignores the reset and the
  // PLA side would keep its contents.
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_USB, 0xD81C, 2, 0x0100));  // IC code 8: reset enabled
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_USB, 0xD430, 2, 0x0004));  // software reset
  EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, 0xF800, 4), 0x12345678u);
  EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, 0xFC26, 2), 0x8000u);
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xF800, 4), 0u);
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xFC26, 2), 0u);
  // The software reset has wiped the PLA side and left the USB side, so both are filled again to
  // give the hard reset a known start.
  load();
  ASSERT_NE(API_UsbExtDbgFlag(&d, KVL_EXT_DBG_HARD_RESET), 0u);
  EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, 0xF800, 4), 0u) << "a hard reset powers everything down";
  EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, 0xFC26, 2), 0u);
}

TEST(PowerManagement, ChipsComeUpWithPowerSavingAndTraffic) {
  for (const char* spec : {"chip=KVL3320B", "chip=KVL3330vA", "chip=KVL3330BvB", "chip=KVL3360"}) {
    SCOPED_TRACE(spec);
    TestStation st({spec});
    KvlDeviceEntry d = OpenDevice(0);
    EmulatedAdapter& a = st.adapter(0);
    // Asks the block afresh on each call, so the same lambda serves before and after the register
    // write and the restart.
    auto state = [&] {
      return InBlock<PowerManagement>(a, [](PowerManagement& p) { return p.State(); });
    };
    EXPECT_EQ(state(), (PowerState{true, true, true}));
    // Writing 0x10 over the power-on value switches Tx/Rx off, which the block must report from
    // the register's contents.
    ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, 0xE813, 1, 0x10));
    EXPECT_FALSE(state().tx_rx);
    a.Restart();
    EXPECT_EQ(state(), (PowerState{true, true, true}));
  }
}

TEST(LedRegister, CountsTheWritesThatChangeIt) {
  TestStation st({"chip=KVL3320B"});
  KvlDeviceEntry d = OpenDevice(0);
  EmulatedAdapter& a = st.adapter(0);
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, kLedRegister, 2), kLedPowerOn);
  // Four writes but three changes: the first differs from the power-on value, the second repeats
  // it and does not count, and the third and fourth each change it again.
  for (uint16_t value : {0x3CFF, 0x3CFF, 0x0CFF, 0x3CFF}) {
    ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, kLedRegister, 2, value));
  }
  EXPECT_EQ(InBlock<LedRegister>(a, [](LedRegister& l) { return l.toggles(); }), 3u);
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, kLedRegister, 2), 0x3CFFu);
}

TEST(ChipControl, The3480HasNoneOfIt) {
  TestStation st({"chip=KVL3480EPU"});
  // Find gives null for a block the chip does not have. InBlock is no use here, since it expects
  // the block to be there.
  st.adapter(0).WithChip([](Chip& chip) {
    EXPECT_EQ(chip.Find<PowerManagement>(), nullptr);
    EXPECT_EQ(chip.Find<PatchRam>(), nullptr);
    EXPECT_EQ(chip.Find<ResetControl>(), nullptr);
  });
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
