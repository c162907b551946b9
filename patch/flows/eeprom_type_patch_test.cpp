#include "patch/flows/eeprom_type_patch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/base/eeprom_table.h"
#include "tests/support/efuse_profiled_nic.h"
#include "tests/support/efuse_read_sweep.h"

namespace KV_UNITY_ID {

// The big-part strap (PLA 0xDC26 = 0x01) set, cleared by a later record and set again, then
// a record that must survive: the third record is the live strap.
const std::vector<uint8_t> kStrapContent = {0x20, 0xDC, 0x26, 0x01, 0x20, 0xDC, 0x26,
                                            0x00, 0x20, 0xDC, 0x26, 0x01, 0x41, 0xC0,
                                            0x50, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr size_t kLiveStrap = 8;
constexpr size_t kStrapBytes = 4;

// A 93C46 named on an eFuse whose strap is live voids the live strap record and nothing
// else. A read failing in the strap's seek fails the step: before, the seek answered an
// earlier, cancelled strap record, which was burnt instead while the live one stayed.
TEST(PatchEepromType, SmallPartVoidsOnlyTheLiveStrapWhateverReadFails) {
  size_t first = 0;
  uint32_t failures = 0;
  const uint32_t reads = SweepReads(
      "chip=KVL3330vA,ic=7,eeprom=93c46",
      [&](ProfiledEfuseNic& nic) {
        nic.context()->Eeprom.EepromType = EEPROM_93C46;
        first = nic.context()->Efuse.EfuseSkipByte;
        nic.SetFuses(first, kStrapContent);
      },
      [](ProfiledEfuseNic& nic) { return PatchEepromType(nic.context(), &nic.adapter()); },
      [&](ProfiledEfuseNic& nic, uint32_t code) {
        const std::vector<uint8_t> now = nic.Fuses(first, kStrapContent.size());
        failures += code != 0;
        for (size_t k = 0; k < now.size(); ++k) {
          if (k < kLiveStrap || k >= kLiveStrap + kStrapBytes) {
            EXPECT_EQ(now[k], kStrapContent[k]) << "byte " << k;
          } else if (code == 0) {
            EXPECT_EQ(now[k], 0x00) << "the live strap voided, byte " << k;
          } else {
            EXPECT_EQ(now[k] & kStrapContent[k], now[k]) << "a burn only clears bits, byte " << k;
          }
        }
      });
  EXPECT_GT(reads, 0u);
  EXPECT_GT(failures, 0u);
}

}  // namespace KV_UNITY_ID
