// Loading the patch code and setting and clearing the breakpoints, against the emulated chips.
#include "patch/device/patch_code.h"

#include <gtest/gtest.h>

#include "patch/base/command_codes.h"
#include "patch/device/breakpoints.h"
#include "patch/device/patch_tables.h"
#include "patch/device/register_type.h"
#include "tests/support/pg_test_nic.h"

namespace KV_UNITY_ID {

using kvsim::Space;

// A breakpoint register and the 16-bit value it should hold after the load.
struct BpValue {
  Space space;
  uint16_t address;
  uint16_t value;
};

// Looks at the instruction RAM itself, so a table is checked by what arrived and not by what was
// sent.
std::vector<uint8_t> Ram(PgNic& nic, Space space, size_t length) {
  return nic.Peek(space, kPatchRamStart, length);
}

// The emulated RAM's record of the writes it took, in order, with address and length. An empty
// list means that no patch code arrived in either space.
std::vector<kvsim::PatchRamWrite> RamWrites(PgNic& nic) {
  return nic.InBlock<kvsim::PatchRam>([](kvsim::PatchRam& r) { return r.writes(); });
}

// Pins down the lookup by register type and IcCode. Among these cases only IcCode 8 has a USB
// table, and 10, 12 and 14 have no PLA table.
TEST(PatchTables, SizesAndChips) {
  struct Case {
    uint8_t type;
    int32_t icCode;
    size_t size;  // 0: none
  };
  const Case cases[] = {
      {REG_PLA, 3, 360}, {REG_PLA, 5, 360}, {REG_PLA, 6, 368}, {REG_PLA, 7, 368},
      {REG_PLA, 8, 368}, {REG_PLA, 9, 364}, {REG_USB, 8, 138}, {REG_USB, 7, 0},
      {REG_PLA, 10, 0},  {REG_PLA, 12, 0},  {REG_PLA, 14, 0},
  };
  for (const Case& c : cases) {
    const PatchTable* table = FindPatchTable(c.type, c.icCode);
    EXPECT_EQ(table == nullptr ? 0 : table->bytes.size(), c.size)
        << "type " << int{c.type} << ", IC " << c.icCode;
  }
  // Each chip gets its own program.
  for (const PatchTable& a : PatchTables()) {
    for (const PatchTable& b : PatchTables()) {
      // Compared by address, so a table is skipped only against itself and two entries with the
      // same bytes are still caught. The std::equal with four iterators also copes with tables of
      // different lengths.
      if (&a != &b) {
        EXPECT_FALSE(std::equal(a.bytes.begin(), a.bytes.end(), b.bytes.begin(), b.bytes.end()))
            << a.name << " and " << b.name;
      }
    }
  }
}

// Runs the whole load and checks its results from three sides: the table bytes in RAM, the listed
// breakpoint registers, and whether either space ends up armed.
TEST(SubmitPatchCode, EachChipGetsItsPatchAndBreakpoints) {
  struct Case {
    const char* spec;
    const char* plaTable;  // null: none
    bool usbTable;
    std::vector<BpValue> breakpoints;
  };
  const std::vector<Case> cases = {
      {"chip=KVL3320B,ic=3", "PLA patch A", false, {{Space::kPla, 0xFC26, 0x8000}}},
      {"chip=KVL3310B", "PLA patch A", false, {{Space::kPla, 0xFC26, 0x8000}}},
      {"chip=KVL3330vA,ic=6",
       "PLA patch B",
       false,
       {{Space::kPla, 0xFC26, 0x8000}, {Space::kPla, 0xFC28, 0x092D}}},
      {"chip=KVL3330vBseries",
       "PLA patch C",
       true,
       {{Space::kPla, 0xFC26, 0x8000},
        {Space::kPla, 0xFC28, 0x09E8},
        {Space::kUsb, 0xFC26, 0xA000},
        {Space::kUsb, 0xFC28, 0x3B34},
        {Space::kUsb, 0xFC2A, 0x027C},
        {Space::kUsb, 0xFC2C, 0x1634},
        {Space::kUsb, 0xFC2E, 0x10D6},
        {Space::kUsb, 0xFC30, 0x0FD2},
        {Space::kUsb, 0xFC38, 0x001F}}},
      {"chip=KVL3330vC",
       "PLA patch D",
       false,
       {{Space::kPla, 0xFC26, 0x8000}, {Space::kPla, 0xFC28, 0x0B5A}}},
      {"chip=KVL3330BvA", nullptr, false, {}},
      {"chip=KVL3360", nullptr, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    PgNic nic({c.spec});
    // A flash target has breakpoint values of its own, which the next test covers.
    nic.context().PgTarget = PG_TARGET_EFUSE;
    EXPECT_EQ(KV_ISRAM_SubmitPatchCode(&nic.context(), &nic.adapter()), 0u);
    const PatchTable* pla = FindPatchTable(REG_PLA, nic.context().IcCode);
    ASSERT_EQ(pla == nullptr ? nullptr : pla->name, c.plaTable == nullptr ? nullptr : pla->name);
    if (c.plaTable != nullptr) {
      EXPECT_STREQ(pla->name, c.plaTable);
      const std::vector<uint8_t> expected(pla->bytes.begin(), pla->bytes.end());
      EXPECT_EQ(Ram(nic, Space::kPla, expected.size()), expected);
    } else {
      EXPECT_TRUE(RamWrites(nic).empty());
    }
    const PatchTable* usb = FindPatchTable(REG_USB, nic.context().IcCode);
    ASSERT_EQ(usb != nullptr, c.usbTable);
    if (usb != nullptr) {
      const std::vector<uint8_t> expected(usb->bytes.begin(), usb->bytes.end());
      EXPECT_EQ(Ram(nic, Space::kUsb, expected.size()), expected);
    }
    for (const BpValue& bp : c.breakpoints) {
      EXPECT_EQ(nic.PeekLe(bp.space, bp.address, 2), bp.value) << std::hex << bp.address;
    }
    // Ties arming to the expected list: the 3330BvA and the 3360 list nothing, so neither space
    // may be armed there, while for the other chips one armed space is enough.
    EXPECT_EQ(nic.Armed(Space::kPla) || nic.Armed(Space::kUsb), !c.breakpoints.empty());
  }
}

TEST(SubmitPatchCode, AFlashTargetEnablesThePlaBreakpoints) {
  struct Case {
    const char* spec;
    // Goes into Flash.FlashSwWaveform. The two 3330vC rows differ only in this: 0 ends with 0x0001
    // in the register, 1 leaves 0x4000.
    int32_t swWaveform;
    uint16_t address;
    uint16_t value;
  };
  // 0xFC38 holds 0x4000 beforehand: the clearing takes its low byte only, the 3330vA's enable
  // keeps the other bits, the later chips' enable writes the whole register.
  const Case cases[] = {
      {"chip=KVL3320B,ic=3", 0, 0xFC28, 0x0B1B},   {"chip=KVL3320B,ic=4", 0, 0xFC28, 0x0B61},
      {"chip=KVL3310B", 0, 0xFC28, 0x0B61},        {"chip=KVL3330vA", 0, 0xFC38, 0x4001},
      {"chip=KVL3330vBseries", 0, 0xFC38, 0x0001}, {"chip=KVL3330vC", 0, 0xFC38, 0x0001},
      {"chip=KVL3330vC", 1, 0xFC38, 0x4000},  // the tool's own waveform: no breakpoint
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    PgNic nic({c.spec});
    nic.context().PgTarget = PG_TARGET_FLASH;
    nic.context().Flash.FlashSwWaveform = c.swWaveform;
    // Low byte first, so the register reads 0x4000. Clearing the low byte leaves 0x4000; setting
    // bit 0 then gives 0x4001, while a write of the whole register gives 0x0001, which tells the
    // two ways of enabling apart.
    nic.Poke(Space::kPla, 0xFC38, {0x00, 0x40});
    EXPECT_EQ(KV_ISRAM_SubmitPatchCode(&nic.context(), &nic.adapter()), 0u);
    EXPECT_EQ(nic.PeekLe(Space::kPla, c.address, 2), c.value);
  }
}

TEST(SubmitPatchCode, WrittenInPiecesOfTheLargestTransfer) {
  struct Case {
    uint16_t maxRegSize;
    std::vector<kvsim::PatchRamWrite> writes;
  };
  auto piece = [](uint32_t address, uint32_t length) {
    return kvsim::PatchRamWrite{Space::kPla, address, length};
  };
  // The table has 368 bytes. In pieces of 64, five full ones cover 320 bytes, and the last 48 go
  // to 0xF800 + 0x140 = 0xF940. The row with 368 sits on the edge, where no empty second piece may
  // follow.
  const std::vector<Case> cases = {
      {64,
       {piece(0xF800, 64), piece(0xF840, 64), piece(0xF880, 64), piece(0xF8C0, 64),
        piece(0xF900, 64), piece(0xF940, 48)}},
      {4096, {piece(0xF800, 368)}},
      {368, {piece(0xF800, 368)}},
      {100, {piece(0xF800, 100), piece(0xF864, 100), piece(0xF8C8, 100), piece(0xF92C, 68)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxRegSize);
    PgNic nic({"chip=KVL3330vA,maxlen=" + std::to_string(c.maxRegSize)});
    // Set to the same size as the emulated chip's maxlen, since this is the value the loader
    // splits by.
    nic.context().MaxRegSizeRW = c.maxRegSize;
    EXPECT_EQ(KV_PLA_ISRAM_SubmitPatchCode(&nic.context(), &nic.adapter()), 0u);
    EXPECT_EQ(RamWrites(nic), c.writes);
  }
}

TEST(SubmitPatchCode, NoTransferSizeOrAFailedWriteIs255) {
  {
    PgNic nic({"chip=KVL3330vA"});
    // Clearing the breakpoints comes before the table is written, so the failure is expected from
    // the load step, with no byte in RAM.
    nic.context().MaxRegSizeRW = 0;
    EXPECT_EQ(KV_ISRAM_SubmitPatchCode(&nic.context(), &nic.adapter()), kPatchCodeFailed);
    EXPECT_TRUE(RamWrites(nic).empty());
  }
  {
    PgNic nic({"chip=KVL3330vA"});
    nic.context().MaxRegSizeRW = 64;
    // In pieces of 64 bytes, 0xF880 is the third one, so the pieces at 0xF800 and 0xF840 have
    // already landed when the fault strikes.
    nic.AddFault("transfer,dir=write,space=pla,addr=F880");
    EXPECT_EQ(KV_ISRAM_SubmitPatchCode(&nic.context(), &nic.adapter()), kPatchCodeFailed);
    EXPECT_EQ(RamWrites(nic).size(), 2u) << "stopped at the failed piece";
    EXPECT_FALSE(nic.Armed(Space::kPla)) << "no breakpoints into half a patch";
    EXPECT_EQ(nic.context().DeviceLost, 0u) << "the chip still answers";
  }
}

TEST(SubmitPatchCode, NoPatchCodeStillClearsTheBreakpoints) {
  PgNic nic({"chip=KVL3330vBseries"});
  nic.context().Flags.NoPatchCode = 1;
  // The skip message is reported at DBG_INFO, so this level has to be on for the log check at the
  // end.
  nic.context().DbgMsgLevel |= DBG_INFO;
  // Puts in by hand what a full load leaves on this chip, 0x8000 in PLA 0xFC26 and 0x1F in the low
  // byte of USB 0xFC38, so that there is something to clear.
  nic.Poke(Space::kPla, 0xFC26, {0x00, 0x80});
  nic.Poke(Space::kUsb, 0xFC38, {0x1F});
  EXPECT_EQ(KV_ISRAM_SubmitPatchCode(&nic.context(), &nic.adapter()), 0u);
  EXPECT_FALSE(nic.Armed(Space::kPla));
  EXPECT_FALSE(nic.Armed(Space::kUsb));
  EXPECT_TRUE(RamWrites(nic).empty());
  EXPECT_NE(nic.Log().find("#0 Skip submit patch code...\n"), std::string::npos);
}

TEST(SubmitPatchCode, The3480GetsNothing) {
  PgNic nic({"chip=KVL3480EPU"});
  // Setup is taken out of the count, so the sum below proves that the call made no transfer, not
  // even a read.
  nic.sim().ResetStats();
  EXPECT_EQ(KV_ISRAM_SubmitPatchCode(&nic.context(), &nic.adapter()), 0u);
  const kvsim::TransferStats stats = nic.sim().stats();
  EXPECT_EQ(stats.reads + stats.writes, 0u);
}

TEST(SubmitPatchCode, NoPatchWhileTheMcuCannotLeaveItsBreakpoints) {
  PgNic nic({"chip=KVL3330vBseries"});
  nic.AddFault("busy,space=usb,addr=E404");
  nic.sim().ResetStats();
  EXPECT_EQ(KV_ISRAM_SubmitPatchCode(&nic.context(), &nic.adapter()), kPatchCodeFailed);
  // The fault keeps the chip busy at USB 0xE404, so the wait uses up its polls, one read each. An
  // equal count shows that the wait is bounded and that nothing else is read after it gives up.
  EXPECT_EQ(nic.sim().stats().reads, kMcuIdlePolls);
  EXPECT_TRUE(RamWrites(nic).empty());
}

// Which breakpoint registers each chip clears: all set beforehand, these read 0 after.
TEST(DisableBP, EachChipClearsItsOwnRegisters) {
  struct Range {
    Space space;
    uint16_t first;
    uint16_t last;  // inclusive, bytes
  };
  struct Case {
    const char* spec;
    std::vector<Range> cleared;
  };
  const std::vector<Case> cases = {
      {"chip=KVL3320B", {{Space::kPla, 0xFC26, 0xFC37}, {Space::kUsb, 0xFC26, 0xFC37}}},
      {"chip=KVL3310B", {{Space::kPla, 0xFC26, 0xFC37}}},
      {"chip=KVL3330vA,ic=6", {{Space::kPla, 0xFC26, 0xFC38}, {Space::kUsb, 0xFC26, 0xFC38}}},
      {"chip=KVL3330vA,ic=7", {{Space::kPla, 0xFC26, 0xFC38}, {Space::kUsb, 0xFC26, 0xFC38}}},
      {"chip=KVL3330vC", {{Space::kPla, 0xFC26, 0xFC38}, {Space::kUsb, 0xFC26, 0xFC38}}},
      {"chip=KVL3330BvB", {{Space::kPla, 0xFC26, 0xFC37}, {Space::kUsb, 0xFC26, 0xFC49}}},
      {"chip=KVL3360", {{Space::kPla, 0xFC26, 0xFC37}, {Space::kUsb, 0xFC26, 0xFC49}}},
      {"chip=KVL3480EPU", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    PgNic nic({c.spec});
    // IcCode 12 is the 3480, which has no registers to clear here; for it the test only asks that
    // the call returns 0.
    if (nic.context().IcCode != 12) {
      nic.ArmAllBreakpoints();
    }
    EXPECT_EQ(KV_ISRAM_DisableBP(&nic.context(), &nic.adapter()), 0u);
    if (nic.context().IcCode == 12) {
      continue;
    }
    for (Space space : {Space::kPla, Space::kUsb}) {
      // One peek takes in the whole range, both ends included, hence the + 1.
      const std::vector<uint8_t> now = nic.Peek(
          space, kvsim::kBreakpointFirst, kvsim::kBreakpointLast - kvsim::kBreakpointFirst + 1);
      for (uint32_t address = kvsim::kBreakpointFirst; address <= kvsim::kBreakpointLast;
           ++address) {
        bool cleared = false;
        for (const Range& r : c.cleared) {
          // A byte counts as cleared when a listed range of the same space contains it. On the
          // 3320B the ranges end at 0xFC37, so 0xFC37 must read 0 and 0xFC38 must not.
          cleared |= r.space == space && r.first <= address && address <= r.last;
        }
        // Checks both directions: listed bytes must be 0, and the others must still hold the 0xA5
        // they were armed with, so clearing too much fails as well. The 3310B lists no USB range,
        // so all its USB bytes must keep 0xA5.
        EXPECT_EQ(now[address - kvsim::kBreakpointFirst], cleared ? 0 : 0xA5)
            << (space == Space::kPla ? "PLA " : "USB ") << std::hex << address;
      }
    }
  }
}

TEST(DisableBP, AFailedWriteIs255) {
  // Failing the first and then the last write shows that an error is neither lost behind later
  // successes nor hidden by earlier ones.
  for (const char* fault : {"transfer,dir=write,space=pla,addr=FC28",     // the first write
                            "transfer,dir=write,space=usb,addr=FC26"}) {  // the last
    PgNic nic({"chip=KVL3320B"});
    nic.AddFault(fault);
    EXPECT_EQ(KV_ISRAM_DisableBP(&nic.context(), &nic.adapter()), kPatchCodeFailed) << fault;
  }
}

}  // namespace KV_UNITY_ID
