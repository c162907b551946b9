/*
 * Pins down three lookups on record kinds: type byte plus record-format version to kind, kind to
 * trace text, and kind to the question whether it writes a register. The classification is checked
 * at the edges of each byte range, the other two by enumerator code, including codes cast from
 * plain integers. The lookups keep no state between calls here, so the tests can run in any order.
 */
#include "patch/autoload/record_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace KV_UNITY_ID {

TEST(ClassifyRecord, TypeByteRangesByRecordFormatVersion) {
  struct Case {
    uint8_t typeByte;
    uint8_t otpVer;
    RecordKind expected;
  };
  // Ranges are given by their first and last byte, so a boundary that moves by one fails a row:
  // 0x3F must still be PLA while 0x40 is already USB.
  const Case cases[] = {
      {0x00, 1, RecordKind::InvalidCommand},
      {0xFF, 1, RecordKind::EndOfAutoload},
      {0x01, 1, RecordKind::Unknown},
      {0x1F, 1, RecordKind::Unknown},
      {0x20, 1, RecordKind::PlaAccess},
      {0x3F, 1, RecordKind::PlaAccess},
      {0x40, 1, RecordKind::UsbAccess},
      {0x5F, 1, RecordKind::UsbAccess},
      // UPHY 3.0 sits below GPHY, not the other way round.
      {0x60, 1, RecordKind::Uphy30Access},
      {0x7F, 1, RecordKind::Uphy30Access},
      {0x80, 1, RecordKind::GphyAccess},
      {0x9F, 1, RecordKind::GphyAccess},
      {0xA0, 1, RecordKind::Uphy20Access},
      {0xBF, 1, RecordKind::Uphy20Access},
      {0xC0, 1, RecordKind::SwDefinedAccess},
      {0xDF, 1, RecordKind::SwDefinedAccess},
      // DASH OCP records exist from record-format version 2 on.
      {0xE0, 1, RecordKind::Unknown},
      {0xFE, 1, RecordKind::Unknown},
      {0xE0, 2, RecordKind::DashOcpAccessV2},
      {0xEF, 2, RecordKind::DashOcpAccessV2},
      {0xFE, 2, RecordKind::DashOcpAccessV2},
      {0xFF, 2, RecordKind::EndOfAutoload},
      {0x00, 2, RecordKind::InvalidCommand},
      {0x20, 2, RecordKind::PlaAccess},
      // A chip without records: every byte is unknown, fillers and ends included.
      {0x00, 0, RecordKind::Unknown},
      {0xFF, 0, RecordKind::Unknown},
      {0x20, 0, RecordKind::Unknown},
      {0xE0, 0, RecordKind::Unknown},
  };
  for (const Case& c : cases) {
    // The int{} conversions make the bytes print as numbers; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(ClassifyRecord(c.typeByte, c.otpVer), c.expected)
        << std::hex << "type " << int{c.typeByte} << " ver " << int{c.otpVer};
  }
}

TEST(RecordKindTrace, UnknownAndForeignCodesHaveNoTrace) {
  EXPECT_STREQ(RecordKindTrace(RecordKind::Unknown), "");
  // A cast can yield a code that no kind uses. The answer must then be an empty string and not
  // null, which EXPECT_STREQ tells apart.
  EXPECT_STREQ(RecordKindTrace(static_cast<RecordKind>(10)), "");
  EXPECT_STREQ(RecordKindTrace(static_cast<RecordKind>(255)), "");
  // The filler traces as an unknown type.
  EXPECT_STREQ(RecordKindTrace(RecordKind::InvalidCommand), "OTP Data Type = OTP UNKNOWN_TYPE\n");
  EXPECT_STREQ(RecordKindTrace(RecordKind::DashOcpAccessV2),
               "OTP Data Type = OTP DASH OCP Access V2\n");
}

TEST(IsAccessRecord, OnlyRegisterWriteKinds) {
  // Tied to the numeric enumerator values: codes 3 to 9 are the register writes, and 10 and 11
  // check that the range stops there. Reordering the enum breaks this test.
  for (int code = 0; code < 12; ++code) {
    RecordKind kind = static_cast<RecordKind>(code);
    EXPECT_EQ(IsAccessRecord(kind), code >= 3 && code <= 9) << code;
  }
}

}  // namespace KV_UNITY_ID
