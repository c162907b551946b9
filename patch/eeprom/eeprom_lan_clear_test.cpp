/*
 * Checks the removal of LAN-configuration records on a simulated 93C56 with one parameterized
 * test. Each case names a chip, a step, the records laid out in the image and the offset of the
 * record that should go. The test builds the image, opens the EEPROM interface, runs the step,
 * closes the interface, then works out the expected image itself from the old one. Comparing all
 * 256 bytes shows damage to neighbouring records as well as a missed removal.
 */
#include "patch/eeprom/eeprom_lan_clear.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "patch/base/result_codes.h"
#include "patch/eeprom/eeprom_config.h"
#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

constexpr size_t kPartBytes = 256;

// A 93C56 image: identification code and node ID, `at` each record of `records`, 0xFF behind
// the last one. Gaps are 0x00 fillers.
Bytes Content(const std::vector<std::pair<size_t, Bytes>>& records, size_t end) {
  Bytes bytes(kPartBytes, 0xFF);
  const Bytes head = {0x29, 0x81, 0x02, 0x4B, 0x56, 0x00, 0x00, 0x07};
  std::copy(head.begin(), head.end(), bytes.begin());
  // Fills from byte 8 up to the end first; the records then overwrite their places. `end` must not
  // lie before the end of the last record, or the expected shift would miss part of it.
  std::fill(bytes.begin() + 8, bytes.begin() + static_cast<long>(end), 0x00);
  for (const auto& [at, record] : records) {
    std::copy(record.begin(), record.end(), bytes.begin() + static_cast<long>(at));
  }
  return bytes;
}

// Spells out the candidate the step looks for: USB register 0xD802 in bytes 1 and 2, high byte
// first, then the data 0x01. The link OK record does the same for PLA register 0xE85B with 0x02.
const Bytes kLanDisableV1 = {0x40, 0xD8, 0x02, 0x01};
const Bytes kLinkOk = {0x20, 0xE8, 0x5B, 0x02};
const Bytes kLinkOff = {0x20, 0xE8, 0x5B, 0x00};  // link OK off: nothing to remove
// Register 0xC0C9 is no step's candidate, so this record must survive; it shows whether neighbours
// move up whole.
const Bytes kOther = {0x40, 0xC0, 0xC9, 0x00};
// 0x0A is one of the four data values that the LAN wake step accepts at 0xE822.
const Bytes kLanWake = {0x20, 0xE8, 0x22, 0x0A};

struct LanCase {
  const char* name;
  const char* spec;
  // All steps share one signature, so a single test body can run any of them.
  uint32_t (*step)(IoRequest*, Adapter*);
  std::vector<std::pair<size_t, Bytes>> records;
  size_t end;  // end of content before
  uint32_t result;
  // Where the removed record lay (its four bytes and everything behind move up); `end` when
  // nothing is to change.
  size_t removedAt;
};

// GoogleTest finds this by its name and parameter type and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const LanCase& c, std::ostream* out) {
  *out << c.name;
}

class EepromLanClear : public ::testing::TestWithParam<LanCase> {};

// The record is cut out, everything behind it moves up four bytes and the old last four bytes
// become 0xFF; bytes before it and behind the old content are untouched.
TEST_P(EepromLanClear, CutsOutTheLastRecordOfItsKind) {
  const LanCase& c = GetParam();
  EepromNic nic(c.spec, PG_TARGET_EEPROM);
  nic.UseType(EEPROM_93C56, kPartBytes);
  const Bytes before = Content(c.records, c.end);
  nic.SetImage(before);
  uint32_t result = 0;
  {
    StdoutCapture quiet;
    // The step expects an open interface, so it runs between enable and disable, and its result is
    // kept until the console capture has ended.
    EepromConfigEnable(nic.context(), nic.adapter());
    result = c.step(nic.context(), nic.adapter());
    EepromConfigDisable(nic.context(), nic.adapter());
  }
  EXPECT_EQ(result, c.result) << nic.Log();
  Bytes expected = before;
  // For removal at 0x21 with end 0x40, bytes 0x25 to 0x3F land at 0x21 to 0x3B, and 0x3C to 0x3F
  // become 0xFF. When removedAt equals end, the old image is expected unchanged.
  if (c.removedAt < c.end) {
    std::copy(before.begin() + static_cast<long>(c.removedAt) + 4,
              before.begin() + static_cast<long>(c.end),
              expected.begin() + static_cast<long>(c.removedAt));
    std::fill(expected.begin() + static_cast<long>(c.end) - 4,
              expected.begin() + static_cast<long>(c.end), 0xFF);
  }
  EXPECT_EQ(nic.Image(), expected);
}

// The odd offset 0x21 makes the first rewritten word include byte 0x20, which must keep its value.
// With link OK at 0x08 and 0x10, only the later one goes and the record at 0x14 moves to 0x10. The
// refused cases do hold a matching record, so they prove that the version check comes before any
// change. The case names become test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Steps, EepromLanClear,
                         ::testing::Values(
                             // Content from 0x21 to 0x40: the words 0x10 to 0x1F are rewritten, the
                             // content then ends at 0x3C.
                             LanCase{"LanDisableInTheMiddle",
                                     "chip=KVL3330AM,eeprom=93c56",
                                     EepromClearLanDisable,
                                     {{0x21, kLanDisableV1},
                                      {0x25, kOther},
                                      {0x29, kLinkOk},
                                      {0x2D, kOther},
                                      {0x31, kOther},
                                      {0x35, kOther}},
                                     0x40,
                                     0,
                                     0x21},
                             LanCase{
                                 "LaterOfTwoLinkOkRecords",
                                 "chip=KVL3330AM,eeprom=93c56",
                                 EepromClearLinkOk,
                                 {{0x08, kLinkOk}, {0x0C, kOther}, {0x10, kLinkOk}, {0x14, kOther}},
                                 0x18,
                                 0,
                                 0x10},
                             LanCase{"NothingToRemove",
                                     "chip=KVL3330AM,eeprom=93c56",
                                     EepromClearLinkOk,
                                     {{0x08, kOther}},
                                     0x0C,
                                     0,
                                     0x0C},
                             LanCase{"LanWakeOnAVersion2Chip",
                                     "chip=KVL3330BvB,pkg=3,eeprom=93c56",
                                     EepromClearLanWake,
                                     {{0x08, kOther}, {0x0C, kLanWake}, {0x10, kOther}},
                                     0x14,
                                     0,
                                     0x0C},
                             LanCase{"LanWakeRefusedOnAVersion1Chip",
                                     "chip=KVL3330AM,eeprom=93c56",
                                     EepromClearLanWake,
                                     {{0x08, kLanWake}},
                                     0x0C,
                                     E_PG_EFUSE_LAN_CFG_ERROR,
                                     0x0C},
                             LanCase{"LinkOkRefusedWithoutLanConfiguration",
                                     "chip=KVL3360,eeprom=93c56",
                                     EepromClearLinkOk,
                                     {{0x08, kLinkOk}},
                                     0x0C,
                                     E_PG_EFUSE_LAN_CFG_ERROR,
                                     0x0C}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
