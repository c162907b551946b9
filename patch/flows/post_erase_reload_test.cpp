#include "patch/flows/post_erase_reload.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

const Bytes kEfuseNodeId = {0x02, 0x4B, 0x56, 0x00, 0x00, 0x20};
const Bytes kCurrentNodeId = {0x02, 0x5A, 0x11, 0x00, 0x00, 0x10};
const Bytes kStaleLive = {0x02, 0x77, 0x77, 0x77, 0x77, 0x77};

struct ReloadCase {
  const char* name;
  const char* spec;
  bool efuseHoldsNodeId;
  bool usbCurrent;  // 3320 family: 0xC2F4 bit 16 puts the current address in USB 0xC2F0
};

void PrintTo(const ReloadCase& c, std::ostream* out) {
  *out << c.name;
}

class PostEraseReload : public ::testing::TestWithParam<ReloadCase> {
 protected:
  static Bytes Read(EepromNic& nic, kvsim::Space space, uint32_t address) {
    Bytes bytes(6);
    nic.sim().WithChip([&](kvsim::Chip& chip) { return chip.Peek(space, address, bytes); });
    return bytes;
  }
  static void Write(EepromNic& nic, kvsim::Space space, uint32_t address, const Bytes& bytes) {
    nic.sim().WithChip([&](kvsim::Chip& chip) { return chip.Poke(space, address, bytes); });
  }
  // The node-ID record PLA 0xC000 with six bytes at the start of the eFuse's main area, padded
  // to whole DWORDs with fillers.
  static void BurnNodeId(EepromNic& nic) {
    nic.sim().WithMedia([](kvsim::AdapterMedia& m) {
      std::span<uint8_t> fuses = m[kvsim::Medium::kEfuse].bytes();
      const Bytes record = {0x25, 0xC0, 0x00, 0x02, 0x4B, 0x56, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00};
      std::copy(record.begin(), record.end(), fuses.begin());
      return 0;
    });
  }
};

// The live address registers get the eFuse's node ID, or keep the chip's current one; where the
// chip keeps its current address the eFuse's node ID goes too.
TEST_P(PostEraseReload, LoadsTheEfuseNodeIdOrKeepsTheCurrentOne) {
  const ReloadCase& c = GetParam();
  EepromNic nic(c.spec, PG_TARGET_EEPROM);
  if (c.efuseHoldsNodeId) {
    BurnNodeId(nic);
  }
  const kvsim::Space currentSpace = c.usbCurrent ? kvsim::Space::kUsb : kvsim::Space::kPla;
  const uint32_t current = c.usbCurrent ? 0xC2F0 : 0xD000;
  if (c.usbCurrent) {
    Write(nic, kvsim::Space::kUsb, 0xC2F4, {0x00, 0x00, 0x01, 0x00});
  }
  Write(nic, currentSpace, current, kCurrentNodeId);
  Write(nic, kvsim::Space::kPla, 0xC000, kStaleLive);
  {
    StdoutCapture quiet;
    Update_MAC_NODEID_EFUSE(nic.context(), nic.adapter());
  }
  const Bytes expected = c.efuseHoldsNodeId ? kEfuseNodeId : kCurrentNodeId;
  EXPECT_EQ(Read(nic, kvsim::Space::kPla, 0xC000), expected);
  EXPECT_EQ(Read(nic, currentSpace, current), expected);
  EXPECT_EQ(nic.context()->DeviceLost, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Chips, PostEraseReload,
    ::testing::Values(
        ReloadCase{"GigabitWithEfuseNodeId", "chip=KVL3330AM,eeprom=93c56", true, false},
        ReloadCase{"GigabitWithoutEfuseNodeId", "chip=KVL3330AM,eeprom=93c56", false, false},
        ReloadCase{"FastEthernetPlaCurrent", "chip=KVL3320BN,eeprom=93c56", true, false},
        ReloadCase{"FastEthernetUsbCurrent", "chip=KVL3320BN,eeprom=93c56", true, true},
        ReloadCase{"FastEthernetUsbCurrentKept", "chip=KVL3320BN,eeprom=93c56", false, true},
        ReloadCase{"DwordChipWithEfuseNodeId", "chip=KVL3360,eeprom=93c56", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
