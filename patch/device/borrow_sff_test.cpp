// Borrowing the flash interface from the firmware, against the emulated chips.
#include "patch/device/borrow_sff.h"

#include <gtest/gtest.h>

#include <vector>

#include "patch/base/command_codes.h"
#include "tests/support/pg_test_nic.h"

namespace KV_UNITY_ID {

using kvsim::Space;

// One expected register: `width` bytes read from `address` as a little-endian number.
struct RegValue {
  uint16_t address;  // PLA
  uint8_t width;
  uint32_t value;
};

// Runs the whole sequence once per flash version, and for version 2 with both waveform settings,
// then compares the registers it leaves behind.
TEST(PatchPGFlash, EachFlashVersionBorrowsTheInterfaceItsWay) {
  struct Case {
    const char* name;
    const char* spec;
    int32_t swWaveform;
    // Only the registers listed here are compared.
    std::vector<RegValue> after;
  };
  // 0xC010 tells whether BeforeBSFF ran: 0xFF & 0xF0 gives 0xF0, while an untouched 0xFF means it
  // was skipped. 0xE8DE shows the requests made: 0x8000 for borrowing alone, 0xC000 when software
  // ownership was added, and 0 for version 4, which makes neither. In 0xE84E, 0x0200 is the free
  // bit and 0x8200 adds the ownership bit.
  const std::vector<Case> cases = {
      {"version 1",
       "chip=KVL3330vA",
       0,
       {{0xC010, 1, 0xFF},
        {0xE85A, 1, 0x00},
        {0xE813, 1, 0x0C},
        {0xE8DE, 4, 0xC000},
        {0xE84E, 4, 0x8200},
        {0xD380, 4, 0},
        {0xD384, 4, 0},
        {0xD390, 4, 0},
        {0xD394, 4, 0}}},
      {"version 2, the chip's waveform",
       "chip=KVL3330vC",
       0,
       {{0xC010, 1, 0xF0},
        {0xE85A, 1, 0x08},
        {0xE813, 1, 0x10},
        {0xE8DE, 4, 0x8000},
        {0xE84E, 4, 0x0200},
        {0xD380, 4, 0},
        {0xD384, 4, 0},
        {0xD390, 4, 0},
        {0xD394, 4, 0}}},
      {"version 2, the tool's waveform",
       "chip=KVL3330vC",
       1,
       {{0xC010, 1, 0xFF},
        {0xE85A, 1, 0x00},
        {0xE813, 1, 0x0C},
        {0xE8DE, 4, 0xC000},
        {0xE84E, 4, 0x8200},
        {0xD390, 4, 0}}},
      {"version 3",
       "chip=KVL3330BvB",
       0,
       {{0xC010, 1, 0xF0},
        {0xE85A, 1, 0x08},
        {0xE813, 1, 0x10},
        {0xE8DE, 4, 0x8000},
        {0xE84E, 4, 0x0200},
        {0xD380, 4, 0},
        {0xD384, 4, 0},
        {0xD390, 4, 0xFFFFFFFF},
        {0xD394, 4, 0xFFFFFFFF}}},
      {"version 4",
       "chip=KVL3360",
       0,
       {{0xC010, 1, 0xF0},
        {0xE85A, 1, 0x08},
        {0xE813, 1, 0x00},
        {0xE8DE, 4, 0x0000},
        {0xD380, 4, 0},
        {0xD384, 4, 0},
        {0xD390, 4, 0xFFFFFFFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PgNic nic({c.spec});
    IoRequest& context = nic.context();
    context.PgTarget = PG_TARGET_FLASH;
    context.Flash.FlashSwWaveform = c.swWaveform;
    nic.Poke(Space::kPla, 0xC010, {0xFF});
    // The 24 bytes reach from 0xD380 to 0xD397 and so cover both pairs of command registers.
    // Filled with ones, a register that was cleared differs from one that was left alone, as
    // 0xD390 is from version 3 on.
    nic.Poke(Space::kPla, 0xD380, std::vector<uint8_t>(24, 0xFF));
    EXPECT_EQ(KV_ISRAM_PatchPGFlash(&context, &nic.adapter()), 0u);
    for (const RegValue& r : c.after) {
      EXPECT_EQ(nic.PeekLe(Space::kPla, r.address, r.width), r.value) << std::hex << r.address;
    }
  }
}

TEST(PatchPGFlash, FirmwareThatNeverLetsGoEndsThePollsAndTheRestGoesOn) {
  PgNic nic({"chip=KVL3330vC"});
  nic.context().PgTarget = PG_TARGET_FLASH;
  nic.AddFault("busy,space=pla,addr=E84E");
  nic.Poke(Space::kPla, 0xD380, std::vector<uint8_t>(8, 0xFF));
  // Reset after the setup, so that only the accesses of the call below are counted.
  nic.sim().ResetStats();
  EXPECT_EQ(KV_ISRAM_PatchPGFlash(&nic.context(), &nic.adapter()), 0u);
  // One wait belongs to BeforeBSFF and one to BorrowSFF; with at least one read per poll that
  // makes 2 x 1000 reads.
  EXPECT_GE(nic.sim().stats().reads, 2 * kFlashFreePolls) << "both waits ran their course";
  // The command registers are cleared after the second wait, so a zero here proves that the
  // sequence went on past it.
  EXPECT_EQ(nic.PeekLe(Space::kPla, 0xD380, 4), 0u);
}

TEST(PatchPGFlash, The3480IsNotTouched) {
  PgNic nic({"chip=KVL3480EPU"});
  nic.sim().ResetStats();
  EXPECT_EQ(KV_ISRAM_PatchPGFlash(&nic.context(), &nic.adapter()), 0u);
  // The sum covers reads as well as writes: the early return comes before even a status poll.
  EXPECT_EQ(nic.sim().stats().reads + nic.sim().stats().writes, 0u);
}

}  // namespace KV_UNITY_ID
