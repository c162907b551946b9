/*
 * Runs the placement decision against a small in-memory EEPROM image, one table row per situation.
 * Each row fills the image through a callback, asks for a place for one record and states the
 * expected outcome. The builders below make the queries, and the image supplies the byte reader
 * that the seeks use. Rows cover overwriting, records that always append, the room left before the
 * limit byte, and UPHY 2.0 padding.
 */
#include "patch/autoload/record_placement.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "patch/autoload/record_layout.h"
#include "patch/autoload/version_record.h"
#include "tests/support/content_test_support.h"

namespace KV_UNITY_ID {

// A 93C46: records from byte 8, the limit byte at 122, 128 bytes in all.
constexpr ContentArea kArea{8, 122};
// Also passed as the `notFound` answer. As 128 lies beyond the limit byte 122, content without an
// end is taken as full.
constexpr uint32_t kSize = 128;
constexpr uint8_t kOtpVer = 1;

// Kept at namespace scope because the queries hold only a pointer to the data, and the parameter
// table outlives the expression that builds it.
const std::array<uint8_t, 2> kTwoBytes{0x11, 0x22};
const std::array<uint8_t, 1> kOneByte{0x33};

struct PlacementCase {
  const char* name;
  std::function<void(ContentImage&)> content;  // what the EEPROM holds
  PlacementQuery query;
  Placement how;
  uint32_t position;
  uint32_t padding;
};

// GoogleTest finds this overload by argument lookup and prints the case name in place of a raw
// byte dump of the struct.
void PrintTo(const PlacementCase& c, std::ostream* out) {
  *out << c.name;
}

class PlaceRecordTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceRecordTest, ChoosesWhereTheRecordGoes) {
  const PlacementCase& c = GetParam();
  ContentImage image(kSize, kArea.first);
  c.content(image);
  const PlacementResult result = PlaceRecord(c.query, kArea, kSize, kOtpVer, image.Reader());
  EXPECT_EQ(result.how, c.how);
  // Position and padding mean something only when a record is to be written, so the other rows can
  // simply state 0 for both.
  if (c.how == Placement::Append || c.how == Placement::Overwrite) {
    EXPECT_EQ(result.position, c.position);
    EXPECT_EQ(result.padding, c.padding);
  }
}

PlacementQuery Usb(uint16_t address, const uint8_t* data, uint8_t length) {
  // The 3 is the record's head: one type byte and two address bytes.
  return {{RecordKind::UsbAccess, address, data, length}, uint32_t{3} + length, false, nullptr};
}

// Takes the size by hand and carries no data, for rows where only kind, address and room matter.
PlacementQuery Sized(RecordKind kind, uint32_t address, uint32_t size, PaddingRule padding = {}) {
  return {{kind, address, nullptr, 0}, size, false, padding};
}

// The flag turns on both special rules: the search for an identical record and the stricter room
// check.
PlacementQuery Version() {
  return {{RecordKind::PlaAccess, 0xE818, kVersionRecordData.data(), 4},
          kVersionRecordSize,
          true,
          nullptr};
}

// Fills the area so that `room` bytes stay free before the limit byte.
void LeaveRoom(ContentImage& image, uint32_t room) {
  // Every 0x00 is a one-byte step for the walk, so the end lands exactly `room` bytes before the
  // limit. For a room of 35 that is 122 - 8 - 35 = 79 fillers, with the end at 87.
  image.Fill(0x00, kArea.last - kArea.first - room);
}

// The lambda at the end turns the row names into test names, so they must be unique and free of
// spaces and punctuation. Seven free bytes are refused for the version record because 115 + 7 is
// not below 122. In the padding row the end at 0x2E is two bytes short of 0x30, hence two fillers.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceRecordTest,
    ::testing::Values(
        PlacementCase{"EmptyContent", [](ContentImage&) {}, Usb(0xD842, kOneByte.data(), 1),
                      Placement::Append, 8, 0},
        PlacementCase{"SameAddressAndLengthOverwrites",
                      [](ContentImage& i) {
                        // Differs from the query only in its address and takes up bytes 8 to 11,
                        // so the expected position 12 proves that the seek stepped over it.
                        i.Put({0x40, 0xD8, 0x41, 0x50});
                        i.Put({0x40, 0xD8, 0x42, 0x20});
                      },
                      Usb(0xD842, kOneByte.data(), 1), Placement::Overwrite, 12, 0},
        PlacementCase{"OtherLengthAppends",
                      [](ContentImage& i) {
                        // Holds one data byte while the query has two. Overwriting would run into
                        // the next record, so the new one goes behind it at 8 + 4 = 12.
                        i.Put({0x40, 0xD8, 0x42, 0x20});
                      },
                      Usb(0xD842, kTwoBytes.data(), 2), Placement::Append, 12, 0},
        PlacementCase{"MailboxAlwaysAppends",
                      [](ContentImage& i) {
                        // Type byte 0x27 announces eight data bytes, which makes 11 in all and
                        // puts the end at 8 + 11 = 19. The address equals that of the query, yet
                        // the record must not be overwritten.
                        i.Put({0x27, 0xEA, 0x08, 0, 0, 0, 0, 0, 0xD8, 0x84, 0});
                      },
                      Sized(RecordKind::PlaAccess, 0xEA08, 11), Placement::Append, 19, 0},
        PlacementCase{"SwDefinedAlwaysAppends",
                      [](ContentImage& i) { i.Put(EncodeSwDefinedRecord(3, 0x1234)); },
                      Sized(RecordKind::SwDefinedAccess, 3, 4), Placement::Append, 12, 0},
        PlacementCase{"VersionRecordPresent",
                      [](ContentImage& i) { i.Put(EncodeVersionRecord(0xE818)); }, Version(),
                      Placement::AlreadyPresent, 0, 0},
        PlacementCase{"OlderVersionRecordOverwritten",
                      [](ContentImage& i) {
                        i.Put({0x40, 0xD8, 0x42, 0x20});
                        // Same address and length as the current version record but other data, so
                        // the presence check misses and the search by address finds it at 12.
                        i.Put({0x23, 0xE8, 0x18, 0x09, 0x02, 0xFA, 0x03});
                      },
                      Version(), Placement::Overwrite, 12, 0},
        PlacementCase{"NoEndBeforeTheLimitIsFull",
                      [](ContentImage& i) { i.Fill(0x00, kSize - kArea.first); },
                      Usb(0xD842, kOneByte.data(), 1), Placement::Full, 0, 0},
        PlacementCase{"TwoBytesLeftFitUphy20", [](ContentImage& i) { LeaveRoom(i, 2); },
                      Sized(RecordKind::Uphy20Access, 3, 2), Placement::Append, 120, 0},
        PlacementCase{"TwoBytesLeftRefuseUphy30", [](ContentImage& i) { LeaveRoom(i, 2); },
                      Sized(RecordKind::Uphy30Access, 0x22, 4), Placement::Full, 0, 0},
        PlacementCase{"LongestRecordFitsExactly", [](ContentImage& i) { LeaveRoom(i, 35); },
                      Sized(RecordKind::PlaAccess, 0xF800, 35), Placement::Append, 87, 0},
        PlacementCase{"LongestRecordOneByteShort", [](ContentImage& i) { LeaveRoom(i, 34); },
                      Sized(RecordKind::PlaAccess, 0xF800, 35), Placement::Full, 0, 0},
        PlacementCase{"VersionRecordNeedsOneMore", [](ContentImage& i) { LeaveRoom(i, 7); },
                      Version(), Placement::Full, 0, 0},
        PlacementCase{
            "Uphy20PaddedToSixteen", [](ContentImage& i) { i.Fill(0x00, 0x2E - kArea.first); },
            Sized(RecordKind::Uphy20Access, 3, 2, Uphy20PaddingOn3320), Placement::Append, 0x30, 2},
        PlacementCase{"Uphy20UnpaddedInsideABlock",
                      [](ContentImage& i) { i.Fill(0x00, 0x2D - kArea.first); },
                      Sized(RecordKind::Uphy20Access, 3, 2, Uphy20PaddingOn3320), Placement::Append,
                      0x2D, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
