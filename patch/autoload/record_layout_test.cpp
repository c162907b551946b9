/*
 * Checks the record layouts from three sides: sizes derived from a type byte, exact bytes produced
 * by the encoders, and decoding of what was encoded. The byte tables are written out by hand, so
 * an error shared by encoder and decoder, which a round trip would not notice, still shows up.
 * Limits are tested on both sides, with the longest length accepted and the next one refused.
 */
#include "patch/autoload/record_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace KV_UNITY_ID {

// Copies only the used part of the buffer, so the unused rest of the 35 bytes does not take part
// in comparisons.
std::vector<uint8_t> Bytes(const EncodedRecord& record) {
  return {record.View().begin(), record.View().end()};
}

// A refused record becomes an empty vector, so a table row fails its comparison instead of
// dereferencing an empty optional.
std::vector<uint8_t> Bytes(const std::optional<EncodedRecord>& record) {
  return record ? Bytes(*record) : std::vector<uint8_t>{};
}

TEST(RecordSize, FromTheTypeByteAlone) {
  struct Case {
    uint8_t typeByte;
    uint8_t otpVer;
    uint8_t size;
    uint8_t dataLength;
  };
  // Size is the head plus the data. For 0x3F that is 3 + (0x1F + 1) = 35, and for 0xF3 at version
  // 2 it is 5 + (3 + 1) = 9. Kinds of fixed length give the same size at both ends of their range,
  // because their low bits hold no length.
  const Case cases[] = {
      {0x20, 1, 4, 1},
      {0x3F, 1, 35, 32},
      {0x40, 1, 4, 1},
      {0x5F, 1, 35, 32},
      {0x80, 1, 5, 2},
      {0x9F, 1, 5, 2},
      {0xA0, 1, 2, 1},
      {0xBF, 1, 2, 1},
      {0x60, 1, 4, 2},
      {0x7F, 1, 4, 2},
      {0xC0, 1, 4, 2},
      {0xDF, 1, 4, 2},
      {0xE0, 2, 6, 1},
      {0xEF, 2, 21, 16},
      // Readers accept DASH type bytes above 0xEF and use the low four bits.
      {0xF3, 2, 9, 4},
      {0xFE, 2, 20, 15},
      // One-byte kinds, and DASH type bytes on a chip without DASH records.
      {0x00, 1, 1, 0},
      {0xFF, 1, 1, 0},
      {0x05, 1, 1, 0},
      {0xE0, 1, 1, 0},
      {0xEF, 1, 1, 0},
      {0x3F, 0, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordSize(c.typeByte, c.otpVer), c.size) << std::hex << int{c.typeByte};
    EXPECT_EQ(RecordDataLength(c.typeByte, c.otpVer), c.dataLength) << std::hex << int{c.typeByte};
  }
}

TEST(EncodeRecord, ByteExactLayouts) {
  const uint8_t two[] = {0x7E, 0x3A};
  const uint8_t four[] = {0x0A, 0x02, 0xFB, 0x03};
  const uint8_t ocp[] = {0x01, 0x02};
  struct Case {
    const char* name;
    std::vector<uint8_t> actual;
    std::vector<uint8_t> expected;
  };
  // The low bits of the expected type bytes hold length - 1 for PLA, USB and DASH OCP: four PLA
  // bytes give 0x20 | 3 = 0x23. For UPHY 2.0 and SW-defined records they hold the register or
  // channel instead, as in 0xC0 | 3 = 0xC3.
  const Case cases[] = {
      {"PLA, address big-endian",
       Bytes(EncodePlaRecord(0xE818, four)),
       {0x23, 0xE8, 0x18, 0x0A, 0x02, 0xFB, 0x03}},
      {"USB", Bytes(EncodeUsbRecord(0xC050, two)), {0x41, 0xC0, 0x50, 0x7E, 0x3A}},
      {"GPHY, value big-endian",
       Bytes(EncodeGphyRecord(0x1234, 0xABCD)),
       {0x80, 0x12, 0x34, 0xAB, 0xCD}},
      {"UPHY 2.0, register in the type byte", Bytes(EncodeUphy20Record(0x05, 0x1C)), {0xA5, 0x1C}},
      {"UPHY 2.0 keeps five register bits", Bytes(EncodeUphy20Record(0x25, 0x1C)), {0xA5, 0x1C}},
      {"UPHY 3.0, value big-endian",
       Bytes(EncodeUphy30Record(0x30, 0x4BE4)),
       {0x60, 0x30, 0x4B, 0xE4}},
      {"SW-defined, value little-endian",
       Bytes(EncodeSwDefinedRecord(0x03, 0x1234)),
       {0xC3, 0x00, 0x34, 0x12}},
      {"DASH OCP, 32-bit address",
       Bytes(EncodeDashOcpRecord(0x12345678, ocp)),
       {0xE1, 0x12, 0x34, 0x56, 0x78, 0x01, 0x02}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.actual, c.expected) << c.name;
  }
}

// The type byte has room for 1 to 32 lengths in PLA and USB records and 1 to 16 in DASH OCP
// records. The encoders must return nothing outside that range, not a shortened record.
TEST(EncodeRecord, LengthsOutsideTheTypeByteAreRefused) {
  const std::vector<uint8_t> none;
  const std::vector<uint8_t> max32(32, 0x11);
  const std::vector<uint8_t> over32(33, 0x11);
  const std::vector<uint8_t> max16(16, 0x22);
  const std::vector<uint8_t> over16(17, 0x22);

  EXPECT_FALSE(EncodePlaRecord(0x1000, none));
  EXPECT_FALSE(EncodeUsbRecord(0x1000, over32));
  EXPECT_FALSE(EncodeDashOcpRecord(0x1000, none));
  EXPECT_FALSE(EncodeDashOcpRecord(0x1000, over16));

  auto pla = EncodePlaRecord(0x1000, max32);
  // Stops the test here if encoding failed, because the next lines dereference the optional.
  ASSERT_TRUE(pla);
  EXPECT_EQ(pla->bytes[0], 0x3F);
  // Three head bytes and 32 data bytes, which is the full kMaxRecordBytes.
  EXPECT_EQ(pla->size, 35);
  auto ocp = EncodeDashOcpRecord(0x1000, max16);
  ASSERT_TRUE(ocp);
  EXPECT_EQ(ocp->bytes[0], 0xEF);
  // Five head bytes and 16 data bytes.
  EXPECT_EQ(ocp->size, 21);
}

TEST(DecodeRecord, GivesBackWhatWasEncoded) {
  const uint8_t three[] = {0x0C, 0x00, 0x01};
  const uint8_t ocp[] = {0xAA, 0xBB, 0xCC};
  struct Case {
    const char* name;
    EncodedRecord record;
    RecordKind kind;
    uint32_t address;
    // Differs from the stored order for GPHY and UPHY 3.0: the value 0xABCD is stored as AB CD but
    // must come back as CD AB.
    std::vector<uint8_t> data;  // memory order
  };
  // The optional results are dereferenced directly, which holds because three data bytes lie
  // within the limits of PLA, USB and DASH OCP records alike.
  const Case cases[] = {
      {"PLA", *EncodePlaRecord(0xE818, three), RecordKind::PlaAccess, 0xE818, {0x0C, 0x00, 0x01}},
      {"USB", *EncodeUsbRecord(0xC0B6, three), RecordKind::UsbAccess, 0xC0B6, {0x0C, 0x00, 0x01}},
      {"GPHY", EncodeGphyRecord(0x001F, 0xABCD), RecordKind::GphyAccess, 0x001F, {0xCD, 0xAB}},
      {"UPHY 2.0", EncodeUphy20Record(0x06, 0xAD), RecordKind::Uphy20Access, 0x06, {0xAD}},
      {"UPHY 3.0", EncodeUphy30Record(0x32, 0x1038), RecordKind::Uphy30Access, 0x32, {0x38, 0x10}},
      {"SW-defined",
       EncodeSwDefinedRecord(0x1F, 0x0102),
       RecordKind::SwDefinedAccess,
       0x1F,
       {0x02, 0x01}},
      {"DASH OCP",
       *EncodeDashOcpRecord(0xFEDCBA98, ocp),
       RecordKind::DashOcpAccessV2,
       0xFEDCBA98,
       {0xAA, 0xBB, 0xCC}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Version 2 is used for every row because DASH OCP type bytes are unknown at version 1.
    std::optional<DecodedRecord> decoded = DecodeRecord(c.record.View(), 2);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->kind, c.kind);
    EXPECT_EQ(decoded->size, c.record.size);
    EXPECT_EQ(decoded->address, c.address);
    EXPECT_EQ(std::vector<uint8_t>(decoded->Data().begin(), decoded->Data().end()), c.data);
    // One byte short of the record: nothing is decoded from bytes that are not there.
    EXPECT_FALSE(DecodeRecord(c.record.View().first(c.record.size - 1u), 2));
  }
}

TEST(DecodeRecord, OneByteKindsAreNotRecords) {
  // The second byte shows that the refusal comes from the kind and not from an empty rest. 0xE0
  // belongs here because the loop decodes at version 1.
  const uint8_t cases[][2] = {{0x00, 0x00}, {0xFF, 0xFF}, {0x10, 0x00}, {0xE0, 0x00}};
  for (const auto& bytes : cases) {
    EXPECT_FALSE(DecodeRecord(bytes, 1)) << std::hex << int{bytes[0]};
  }
  // With an empty span there is no type byte to classify, so the decoder has to return before
  // reading one.
  EXPECT_FALSE(DecodeRecord({}, 2));
}

}  // namespace KV_UNITY_ID
