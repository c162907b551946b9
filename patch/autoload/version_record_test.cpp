/*
 * Checks the version record from both sides: the exact bytes encoded for two registers, and which
 * decoded records are accepted and how their versions read as text. Records pass through the real
 * encoder and decoder, so the tests also depend on those agreeing.
 */
#include "patch/autoload/version_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KV_UNITY_ID {

TEST(VersionRecord, SevenBytesAtTheVersionRegister) {
  struct Case {
    uint16_t versionRegister;
    std::vector<uint8_t> expected;
  };
  // After the first byte the register address stands high byte first, while the configuration
  // version is low byte first: FB 03 is 0x03FB, or 1019.
  const Case cases[] = {
      {0xE818, {0x23, 0xE8, 0x18, 0x0A, 0x02, 0xFB, 0x03}},
      {0xD3A0, {0x23, 0xD3, 0xA0, 0x0A, 0x02, 0xFB, 0x03}},
  };
  for (const Case& c : cases) {
    EncodedRecord record = EncodeVersionRecord(c.versionRegister);
    EXPECT_EQ(std::vector<uint8_t>(record.View().begin(), record.View().end()), c.expected);
    EXPECT_EQ(record.size, kVersionRecordSize);
  }
}

TEST(VersionRecord, ReadersTakeOnlyAFourBytePlaRecordAtTheRegister) {
  const uint8_t four[] = {0x0A, 0x02, 0xFB, 0x03};
  const uint8_t three[] = {0x0A, 0x02, 0xFB};
  // Minor 5, major 3 and 0x07D0, which is 2000, so the text is V3.05(2.000).
  const uint8_t other[] = {0x05, 0x03, 0xD0, 0x07};
  struct Case {
    const char* name;
    EncodedRecord record;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"the tool's own", EncodeVersionRecord(0xE818), "V2.10(1.019)"},
      {"another tool's", *EncodePlaRecord(0xE818, other), "V3.05(2.000)"},
      {"three data bytes", *EncodePlaRecord(0xE818, three), std::nullopt},
      {"USB record", *EncodeUsbRecord(0xE818, four), std::nullopt},
      {"other register", *EncodePlaRecord(0xE81C, four), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<DecodedRecord> decoded = DecodeRecord(c.record.View(), 1);
    ASSERT_TRUE(decoded);
    std::optional<ContentVersion> version = ReadVersionRecord(*decoded, 0xE818);
    // Presence is compared first, so the expected text can be dereferenced below whenever a
    // version was read.
    ASSERT_EQ(version.has_value(), c.text.has_value());
    if (version) {
      EXPECT_EQ(std::string(FormatContentVersion(*version).data()), *c.text);
    }
  }
}

TEST(FormatContentVersion, WidestValuesStayInTheBuffer) {
  // The widths in the format are minimums, so 255 is printed in full; the text takes 16 of the 24
  // characters, plus its terminator.
  EXPECT_STREQ(FormatContentVersion({255, 255, 65535}).data(), "V255.255(65.535)");
  EXPECT_STREQ(FormatContentVersion({0, 0, 0}).data(), "V0.00(0.000)");
}

}  // namespace KV_UNITY_ID
