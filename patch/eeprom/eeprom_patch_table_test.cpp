/*
 * Checks the constant patch table by decoding each entry back into its records. The helper turns
 * raw bytes into short texts such as "USB F800/16", so the tests can compare addresses, data
 * lengths and order instead of long byte lists. One test covers size, trace text and first record
 * of the eight entries, one the settings inside chosen sequences, and one the complete record list
 * of the compatibility patch.
 */
#include "patch/eeprom/eeprom_patch_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "patch/autoload/record_layout.h"

namespace KV_UNITY_ID {

// A patch's records as "PLA EA08/7" or "USB F800/16", in order; empty when the bytes are not
// exactly a list of PLA and USB records.
std::vector<std::string> Records(std::span<const uint8_t> bytes) {
  std::vector<std::string> records;
  size_t at = 0;
  while (at < bytes.size()) {
    const std::optional<DecodedRecord> r = DecodeRecord(bytes.subspan(at), 2);
    // One undecodable or foreign record discards the whole list, so callers see an empty result
    // rather than a partial one that might pass.
    if (!r || (r->kind != RecordKind::PlaAccess && r->kind != RecordKind::UsbAccess)) {
      return {};
    }
    char text[32];
    std::snprintf(text, sizeof text, "%s %04X/%u", r->kind == RecordKind::PlaAccess ? "PLA" : "USB",
                  r->address, r->dataLength);
    records.push_back(text);
    // Steps by the encoded size, header included: USB CFCC/2 takes 3 + 2 = 5 bytes.
    at += r->size;
  }
  return records;
}

size_t Count(const std::vector<std::string>& records, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& r : records) {
    // Searching backwards from position 0 can match only at the start of the text, so this is a
    // prefix test. "USB F8" therefore counts records at F800 and F810 alike.
    n += r.rfind(prefix, 0) == 0 ? 1 : 0;
  }
  return n;
}

// The IC code matters only for entry 0, which appears twice: 74 bytes for code 9 and 69 for code
// 8. The other rows name a chip code only because EepromPatchOf asks for one.
TEST(EepromPatchTable, EveryEntryIsAListOfRegisterRecordsOfItsSize) {
  struct Case {
    const char* name;
    size_t entry;
    int32_t icCode;
    const char* trace;
    bool sequence;
    size_t size;
    const char* firstRecord;
    size_t mailboxRecords;  // PLA records at 0xEA08
  };
  const Case cases[] = {
      {"force super speed", 0, 9, "EEPROM_PATCH_FORCE_SUPER_SPEED\n", true, 74, "USB F800/16", 1},
      {"force super speed, IC 8", 0, 8, "EEPROM_PATCH_FORCE_SUPER_SPEED\n", true, 69, "USB F800/16",
       1},
      {"self power on", 1, 4, "EEPROM_PATCH_SELFPWR_EN_NOBUSPWR_EN\n", true, 65, "USB C067/2", 5},
      {"self power off", 2, 4, "EEPROM_PATCH_SELFPWR_DIS_NOBUSPWR_DIS\n", true, 20, "USB C067/2",
       0},
      {"USB 0xCFCC", 3, 10, nullptr, false, 5, "USB CFCC/2", 0},
      {"USB 0xB800", 4, 10, nullptr, false, 4, "USB B800/1", 0},
      {"USB 0xC0B6", 5, 10, nullptr, false, 6, "USB C0B6/3", 0},
      {"USB 0xC0BC", 6, 10, nullptr, false, 4, "USB C0BC/1", 0},
      {"3320BPU HID", 7, 4, "EEPROM_PATCH_3320BPU_HID\n", true, 473, "USB C054/6", 26},
  };
  for (const Case& c : cases) {
    const EepromPatch& patch = EepromPatchOf(c.entry, c.icCode);
    EXPECT_EQ(patch.bytes.size(), c.size) << c.name;
    EXPECT_EQ(patch.sequence, c.sequence) << c.name;
    // A null trace name is compared as an empty string, since a std::string must not be built from
    // a null pointer.
    EXPECT_EQ(patch.traceName == nullptr ? std::string() : std::string(patch.traceName),
              c.trace == nullptr ? std::string() : std::string(c.trace))
        << c.name;
    const std::vector<std::string> records = Records(patch.bytes);
    ASSERT_FALSE(records.empty()) << c.name;
    EXPECT_EQ(records.front(), c.firstRecord) << c.name;
    EXPECT_EQ(Count(records, "PLA EA08"), c.mailboxRecords) << c.name;
    // WriteSingleRecord decodes just the first record of an entry, so a second record in a
    // non-sequence entry would be dropped without an error.
    EXPECT_EQ(records.size() == 1, !c.sequence) << c.name << ": single entries are one record";
  }
  // WrPatchToEeprom loops up to kEepromPatchCount, so the constant must follow the number of rows.
  EXPECT_EQ(EepromPatches().size(), kEepromPatchCount);
}

// What the chip needs of each sequence, beyond its size.
TEST(EepromPatchTable, SequencesCarryTheirSettings) {
  const std::vector<std::string> fss = Records(EepromPatchOf(kPatchForceSuperSpeed, 9).bytes);
  for (const char* r : {"USB F810/16", "USB FC26/2", "PLA EA0C/2", "USB FC38/2", "USB CFEF/1"}) {
    EXPECT_EQ(Count(fss, r), 1u) << r;
  }
  // The IC 8 form lacks the PLA EA0C/2 record, whose 3 header and 2 data bytes account for the
  // difference between 74 and 69.
  const std::vector<std::string> fss8 = Records(EepromPatchOf(kPatchForceSuperSpeed, 8).bytes);
  EXPECT_EQ(Count(fss8, "PLA EA0C"), 0u);
  const std::vector<std::string> off = Records(EepromPatchOf(kPatchSelfPowerOff, 4).bytes);
  EXPECT_EQ(off,
            (std::vector<std::string>{"USB C067/2", "USB C187/2", "USB C207/2", "USB FC26/2"}));
  const std::vector<std::string> hid = Records(EepromPatchOf(kPatchHid, 4).bytes);
  EXPECT_EQ(Count(hid, "USB C1C4/32"), 1u);
  EXPECT_EQ(Count(hid, "USB C04A/1"), 1u);
  EXPECT_EQ(Count(hid, "USB F8"), 5u);
  const std::span<const uint8_t> bpu = EepromPatchOf(kPatchHid, 4).bytes;
  // Skips the 3-byte header of the first record, USB C054/6, and compares its six data bytes.
  EXPECT_EQ(std::vector<uint8_t>(bpu.begin() + 3, bpu.begin() + 9),
            (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x00, 0x00, 0x01}));
  const std::span<const uint8_t> cfcc = EepromPatchOf(kPatchUsbCfcc, 10).bytes;
  EXPECT_EQ(std::vector<uint8_t>(cfcc.begin() + 3, cfcc.end()), (std::vector<uint8_t>{0xA9, 0x45}));
}

// The compatibility sequence: patch code from 0xF800, its breakpoint enable, the mailbox writes
// and the flash-interface flags, as one list of register records.
TEST(EepromPatchTable, CompatSequenceIsItsRecordsInOrder) {
  const std::span<const uint8_t> compat = EepromCompatPatch();
  EXPECT_EQ(compat.size(), kCompatPatchBytes);
  // The sizes add up to 179: three records of 35 bytes, one of 19, one of 5, three of 10 and four
  // of 5. The list is compared in order, so swapping two different records fails here as well.
  EXPECT_EQ(Records(compat),
            (std::vector<std::string>{"USB F800/32", "USB F820/32", "USB F840/32", "USB F860/16",
                                      "USB FC26/2", "PLA EA08/7", "PLA EA08/7", "PLA EA08/7",
                                      "PLA D390/2", "PLA D390/2", "PLA D390/2", "PLA D390/2"}));
  EXPECT_EQ(std::vector<uint8_t>(compat.end() - 2, compat.end()), (std::vector<uint8_t>{0, 0}))
      << "the flash-interface flags end cleared";
}

}  // namespace KV_UNITY_ID
