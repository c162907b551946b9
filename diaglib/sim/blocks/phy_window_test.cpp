// The PHY window as the tool reaches it: the base register, then either plain 16-bit reads of
// the window (odd offsets from two reads) or one raw request with byte enables.
#include <gtest/gtest.h>

#include "diaglib/sim/chip/phy.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::OpenDevice;
using testing::ReadLe;
using testing::Request;
using testing::TestStation;
using testing::WriteLe;

constexpr uint16_t kBase = 0xE86C;

class PhyWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    st_ = std::make_unique<TestStation>(std::initializer_list<std::string>{"chip=KVL3330BvA"});
    d_ = OpenDevice(0);
    // Distinct values in the PHY registers behind window offsets 0xB400-0xB40A.
    st_->adapter(0).WithChip([](Chip& chip) {
      // The index is half the offset from 0xA400, so 0xA404 holds 0x2222, 0xA406 0x3333, 0xA408
      // 0x4444 and 0xA40A 0x5555.
      for (uint16_t reg = 0xA404; reg <= 0xA40A; reg += 2) {
        chip.phy()->Write(reg, static_cast<uint16_t>(0x1111 * ((reg - 0xA400) / 2)));
      }
      return 0;
    });
  }

  // Reads 16 bits with aligned word reads only. For 0xB405 it takes 0x2222 from 0xB404 and 0x3333
  // from 0xB406, then joins the upper byte of the first to the lower byte of the second: 0x3322.
  uint16_t PlainRead(uint16_t base, uint16_t offset) {
    EXPECT_TRUE(WriteLe(d_, KVL_SPACE_PLA, kBase, 2, base));
    if ((offset & 1) == 0) {
      return static_cast<uint16_t>(ReadLe(d_, KVL_SPACE_PLA, offset, 2));
    }
    const uint32_t w1 = ReadLe(d_, KVL_SPACE_PLA, offset - 1, 2);
    const uint32_t w2 = ReadLe(d_, KVL_SPACE_PLA, offset + 1, 2);
    return static_cast<uint16_t>((w2 << 8) | (w1 >> 8));
  }

  uint16_t DirectRead(uint16_t base, uint16_t offset) {
    struct Form {
      uint8_t enable;
      uint16_t length;
    };
    // Indexed by the offset within a 4-byte group. The enables cover whole 16-bit words, so offset
    // 1 needs bytes 0-3, and offset 3 needs bytes 2-5, which run into a second group and make the
    // length 8.
    const Form forms[4] = {{0x03, 4}, {0x0F, 4}, {0x0C, 4}, {0x3C, 8}};
    EXPECT_TRUE(WriteLe(d_, KVL_SPACE_PLA, kBase, 2, base));
    const Form f = forms[offset & 3];
    // The request starts on a multiple of 4, so the wanted bytes sit at offset & 3 in the data:
    // 0xB407 is asked for at 0xB404 and found in bytes 3 and 4.
    KvlRegRequest r = Request(offset & 0xFFFC, f.length, KVL_SPACE_PLA, f.enable);
    EXPECT_NE(API_DirectReadRegister(&d_, &r), 0u);
    return static_cast<uint16_t>(r.Data[offset & 3] | (r.Data[(offset & 3) + 1] << 8));
  }

  // Asks the PHY directly, so a test can check the window against something other than the window
  // itself.
  uint16_t Phy(uint16_t reg) {
    return st_->adapter(0).WithChip([reg](Chip& chip) { return chip.phy()->Read(reg); });
  }

  std::unique_ptr<TestStation> st_;
  KvlDeviceEntry d_{};
};

TEST_F(PhyWindowTest, BothReadMethodsAgreeAtEveryOffset) {
  // Nine offsets in a row use each of the four request forms at least twice.
  for (uint16_t offset = 0xB400; offset <= 0xB408; ++offset) {
    const uint16_t plain = PlainRead(0xA000, offset);
    EXPECT_EQ(DirectRead(0xA000, offset), plain) << std::hex << offset;
    // An odd offset spans two registers, so only even ones can be compared with a single PHY
    // register.
    if ((offset & 1) == 0) {
      EXPECT_EQ(plain, Phy(static_cast<uint16_t>(0xA000 | (offset & 0x0FFF))));
    }
  }
  EXPECT_EQ(PlainRead(0xA000, 0xB405), 0x3322) << "high byte of 0xA404, low byte of 0xA406";
}

TEST_F(PhyWindowTest, BaseSelectsThePage) {
  st_->adapter(0).WithChip([](Chip& chip) {
    chip.phy()->Write(0xC010, 0xBEEF);
    return 0;
  });
  EXPECT_EQ(PlainRead(0xC000, 0xB010), 0xBEEF);
  // The same window offset now leads to 0xA010, which the write to 0xC010 must not have touched.
  EXPECT_EQ(PlainRead(0xA000, 0xB010), 0x0000);
  EXPECT_EQ(ReadLe(d_, KVL_SPACE_PLA, kBase, 2), 0xA000u);
}

// The tool's write of an odd offset: each half through a read, the base and a 2-byte write.
TEST_F(PhyWindowTest, OddOffsetWriteChangesOnlyItsTwoBytes) {
  const uint16_t value = 0xCAFE;
  const uint16_t offset = 0xB407;
  const uint16_t w1 = PlainRead(0xA000, offset - 1);
  ASSERT_TRUE(WriteLe(d_, KVL_SPACE_PLA, kBase, 2, 0xA000));
  // Puts 0xFE above the kept 0x33, so register 0xA406 becomes 0xFE33.
  ASSERT_TRUE(WriteLe(d_, KVL_SPACE_PLA, offset - 1, 2, (value << 8) | (w1 & 0xFF)));
  const uint16_t w2 = PlainRead(0xA000, offset + 1);
  ASSERT_TRUE(WriteLe(d_, KVL_SPACE_PLA, kBase, 2, 0xA000));
  // Puts 0xCA below the kept 0x44, so register 0xA408 becomes 0x44CA and the odd read joins the
  // halves to 0xCAFE.
  ASSERT_TRUE(WriteLe(d_, KVL_SPACE_PLA, offset + 1, 2, (value >> 8) | (w2 & 0xFF00)));
  EXPECT_EQ(PlainRead(0xA000, offset), value);
  EXPECT_EQ(Phy(0xA406) & 0xFF, 0x33u) << "low byte of the lower register kept";
  EXPECT_EQ(Phy(0xA408) >> 8, 0x44u) << "high byte of the upper register kept";
}

TEST_F(PhyWindowTest, ControlRegisterPowersThePhyAndResetsItself) {
  EXPECT_EQ(PlainRead(0xA000, 0xB400), 0x1040);
  ASSERT_TRUE(WriteLe(d_, KVL_SPACE_PLA, 0xB400, 2, 0x1800));
  EXPECT_EQ(Phy(kPhyControl), 0x1800);
  // Bit 15 is the reset bit of the control register; unlike 0x1800, this value is not kept.
  ASSERT_TRUE(WriteLe(d_, KVL_SPACE_PLA, 0xB400, 2, 0x8000));
  EXPECT_EQ(Phy(kPhyControl), 0x1040) << "reset restores the control register";
  // Link-down power saving (bit 2 of 0xA430), cleared the way the tool does.
  const uint16_t saving = PlainRead(0xA000, 0xB430);
  EXPECT_EQ(saving & 0x0004, 0x0004);
  ASSERT_TRUE(WriteLe(d_, KVL_SPACE_PLA, 0xB430, 2, saving & ~0x0004));
  EXPECT_EQ(Phy(kPhyPowerSave) & 0x0004, 0);
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
