/*
 * Runs patch selection and patch writing against a test adapter with an emulated EEPROM. The
 * selection tests put a content image straight into EepromImage, because that is where an eFuse
 * run looks for existing patches. The write tests set PatchSelected by hand and load the device
 * image instead, so they do not depend on selection. Console output is captured, and the messages
 * are checked through the adapter's log.
 */
#include "patch/eeprom/eeprom_patch.h"

#include <gtest/gtest.h>

#include "patch/base/result_codes.h"
#include "patch/eeprom/eeprom_config.h"
#include "patch/eeprom/eeprom_patch_table.h"
#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;
using Selected = std::array<uint8_t, kEepromPatchCount>;

// Builds the expected flags: value initialization zeroes the array, then the listed entries are
// set to 1.
Selected Only(std::initializer_list<size_t> entries) {
  Selected s{};
  for (size_t e : entries) {
    s[e] = 1;
  }
  return s;
}

// A content image: identification code, node ID, `records` from byte 8, then 0xFF.
Bytes Content(const Bytes& records, size_t size) {
  // Filling with 0xFF first gives the End of autoload byte right behind the records. The caller
  // keeps `records` within `size` - 8 bytes, since the copy does not check.
  Bytes bytes(size, 0xFF);
  const Bytes head = {0x29, 0x81, 0x02, 0x4B, 0x00, 0x00, 0x00, 0x07};
  std::copy(head.begin(), head.end(), bytes.begin());
  std::copy(records.begin(), records.end(), bytes.begin() + 8);
  return bytes;
}

Bytes PatchBytes(size_t entry, int32_t icCode) {
  const std::span<const uint8_t> b = EepromPatchOf(entry, icCode).bytes;
  return Bytes(b.begin(), b.end());
}

// Each row pairs a chip and its options with the one entry expected, or none. The eFuse rows
// differ from the EEPROM rows in consulting the content: the same bytes that suppress a patch in
// an eFuse run leave it chosen in an EEPROM run. The row with the IC 8 bytes on an IC 9 chip shows
// that a matching first record is not enough: both forms start with USB F800/16, but the full
// 74-byte comparison differs, so the patch is chosen.
TEST(SelectEepromPatches, ChoosesByChipAndOptions) {
  struct Case {
    const char* name;
    const char* spec;
    uint32_t target;
    bool forceSuperSpeed;
    bool selfPowerOn;
    bool selfPowerOff;
    Bytes content;  // EepromImage records (eFuse runs look there)
    uint32_t result;
    Selected selected;
  };
  const Bytes fss9 = PatchBytes(kPatchForceSuperSpeed, 9);
  const Bytes hid = PatchBytes(kPatchHid, 4);
  const Case cases[] = {
      {"3320 self power on",
       "chip=KVL3320B",
       PG_TARGET_EEPROM,
       false,
       true,
       false,
       {},
       0,
       Only({kPatchSelfPowerOn})},
      {"3320 self power off",
       "chip=KVL3320B",
       PG_TARGET_EEPROM,
       false,
       false,
       true,
       {},
       0,
       Only({kPatchSelfPowerOff})},
      {"3320BPU HID",
       "chip=KVL3320BPU",
       PG_TARGET_EEPROM,
       false,
       false,
       false,
       {},
       0,
       Only({kPatchHid})},
      {"3320BPU HID already in the content of an eFuse run", "chip=KVL3320BPU", PG_TARGET_EFUSE,
       false, false, false, hid, 0, Only({})},
      {"IC 9 without /wreepfss",
       "chip=KVL3330vC",
       PG_TARGET_EEPROM,
       false,
       false,
       false,
       {},
       0,
       Only({})},
      {"IC 9 forced super speed",
       "chip=KVL3330vC",
       PG_TARGET_EEPROM,
       true,
       false,
       false,
       {},
       0,
       Only({kPatchForceSuperSpeed})},
      {"IC 9, an EEPROM run writes it again", "chip=KVL3330vC", PG_TARGET_EEPROM, true, false,
       false, fss9, 0, Only({kPatchForceSuperSpeed})},
      {"IC 9, eFuse run finds it", "chip=KVL3330vC", PG_TARGET_EFUSE, true, false, false, fss9, 0,
       Only({})},
      {"IC 9, eFuse run finds another version", "chip=KVL3330vC", PG_TARGET_EFUSE, true, false,
       false, PatchBytes(kPatchForceSuperSpeed, 8), 0, Only({kPatchForceSuperSpeed})},
      {"IC 11 forced super speed",
       "chip=KVL3330BvB",
       PG_TARGET_EEPROM,
       true,
       false,
       false,
       {},
       0,
       Only({kPatchUsbCfcc})},
      {"IC 11, eFuse run finds the record",
       "chip=KVL3330BvB",
       PG_TARGET_EFUSE,
       true,
       false,
       false,
       {0x41, 0xCF, 0xCC, 0xA9, 0x45},
       0,
       Only({})},
      {"IC 7 has none", "chip=KVL3330vA", PG_TARGET_EEPROM, true, true, false, {}, 0, Only({})},
  };
  for (const Case& c : cases) {
    EepromNic nic(std::string(c.spec) + ",eeprom=93c66", c.target);
    IoRequest* context = nic.context();
    nic.UseType(EEPROM_93C66, 512);
    context->Flags.WrEepFss = c.forceSuperSpeed ? 1 : 0;
    context->SelfPowerOn = c.selfPowerOn ? 1 : 0;
    context->SelfPowerOff = c.selfPowerOff ? 1 : 0;
    // Starts with all flags set, so a row expecting no entry passes only if selection clears the
    // array.
    context->Eeprom.PatchSelected.fill(1);
    const Bytes image = Content(c.content, 512);
    std::copy(image.begin(), image.end(), context->Eeprom.EepromImage.begin());
    uint32_t result = 0;
    {
      StdoutCapture console;
      result = SelectEepromPatches(context, nic.adapter());
    }
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(context->Eeprom.PatchSelected, c.selected) << c.name;
  }
}

TEST(SelectEepromPatches, CopyWithoutRoomForAllOfItFails) {
  EepromNic nic("chip=KVL3320BPU,eeprom=93c66", PG_TARGET_EFUSE);
  IoRequest* context = nic.context();
  nic.UseType(EEPROM_93C66, 512);
  // The HID sequence's first record near the end: the rest cannot follow.
  Bytes records(400, 0x00);
  const Bytes hid = PatchBytes(kPatchHid, 4);
  // Only the first record, 3 header and 6 data bytes, is placed, at 8 + 400 = 408. The seek can
  // find it there, but the 473-byte sequence would need to run to 881 in a 512-byte part, so
  // selection returns 255 instead of choosing the entry.
  records.insert(records.end(), hid.begin(), hid.begin() + 9);
  const Bytes image = Content(records, 512);
  std::copy(image.begin(), image.end(), context->Eeprom.EepromImage.begin());
  StdoutCapture console;
  EXPECT_EQ(SelectEepromPatches(context, nic.adapter()), 255u);
  EXPECT_NE(nic.Log().find(" Set HID failed!!!\n"), std::string::npos);
}

// The existing records end at byte 13, so the 74-byte sequence fills 13 to 86 and the single
// record 87 to 91. Both follow without padding, even from an odd offset, and in table order.
TEST(WrPatchToEeprom, AppendsSequencesAndWritesSingleRecords) {
  EepromNic nic("chip=KVL3330vC,eeprom=93c66", PG_TARGET_EEPROM);
  IoRequest* context = nic.context();
  nic.UseType(EEPROM_93C66, 512);
  const Bytes records = {0x20, 0xE8, 0x00, 0x01, 0x00};  // ends at an odd byte
  nic.SetImage(Content(records, 512));
  context->Eeprom.PatchSelected = Only({kPatchForceSuperSpeed, kPatchUsbCfcc});
  {
    StdoutCapture console;
    EepromConfigEnable(context, nic.adapter());
    ASSERT_EQ(WrPatchToEeprom(context, nic.adapter()), 0u);
  }
  Bytes expected = records;
  const Bytes fss = PatchBytes(kPatchForceSuperSpeed, 9);
  expected.insert(expected.end(), fss.begin(), fss.end());
  for (uint8_t b : {0x41, 0xCF, 0xCC, 0xA9, 0x45}) {
    expected.push_back(b);
  }
  // Comparing the whole image also shows that the header, the earlier records and the 0xFF tail
  // are unchanged.
  EXPECT_EQ(nic.Image(), Content(expected, 512));
  EXPECT_NE(nic.Log().find("EEPROM_PATCH_FORCE_SUPER_SPEED\n"), std::string::npos);
}

// The HID sequence needs 473 bytes and the 256-byte part cannot hold it. The call goes through
// PatchEeprom with clearing turned off, so the error also has to pass up through both callers.
TEST(WrPatchToEeprom, SequenceWithoutRoomFailsAndWritesNothing) {
  EepromNic nic("chip=KVL3320BPU,eeprom=93c56", PG_TARGET_EEPROM);
  IoRequest* context = nic.context();
  nic.UseType(EEPROM_93C56, 256);
  nic.SetImage(Content({}, 256));
  context->Eeprom.PatchSelected = Only({kPatchHid});
  uint32_t result = 0;
  {
    StdoutCapture console;
    EepromConfigEnable(context, nic.adapter());
    result = PatchEeprom(context, nic.adapter(), false);
  }
  EXPECT_EQ(result, E_PG_EEPROM_FULL);
  // The image must be untouched, which proves that room is checked before the first byte goes out.
  EXPECT_EQ(nic.Image(), Content({}, 256));
  // The numbers are hexadecimal: end 8, limit 0xfa = 250 and length 0x1d9 = 473, and 8 + 473 = 481
  // is past the limit. The second message gives the result code, then the same end and limit.
  EXPECT_NE(nic.Log().find("Full fail 1 !!! 8, fa, 1d9"), std::string::npos) << nic.Log();
  EXPECT_NE(nic.Log().find("Write Patch to EEPROM fail!!! 64, 8, fa\n"), std::string::npos);
}

}  // namespace KV_UNITY_ID
