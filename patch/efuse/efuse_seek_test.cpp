/*
 * Checks the eFuse record seek against images in memory, with no device behind it. Most tests load
 * a chip geometry into the context with Use, lay records into a ContentImage, and compare the
 * answer with the positions that Put and Cursor report. They cover the choice of area, the start
 * hint, content without an end byte, repeated records, failed reads and the array's upper bound.
 * The last fixture checks the area bounds that real chip profiles produce.
 */
#include "patch/efuse/efuse_seek.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "patch/base/debug_levels.h"
#include "patch/base/result_codes.h"
#include "tests/support/content_test_support.h"
#include "tests/support/profile_test_support.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// eFuse geometry of the chip kinds the seek has to tell apart.
struct Geometry {
  const char* name;
  uint8_t otpVer;
  // 0 means the chip has no internal area; 1 and 2 select the base and top that the two skip
  // counts below are applied to.
  uint8_t internalVer;
  uint16_t skip;
  uint16_t internalSkip;
  uint16_t internalSkipLast;
  // Limit byte of the main area, used as it stands: no skip count is taken off it.
  uint32_t autoloadEnd;
  uint32_t totalSize;
};

// Internal area 0xC8 to 0xFF: its limit byte is also the last byte of the 256-byte array.
constexpr Geometry kByteChip{"byte access", 1, 1, 0, 8, 0, 0xBA, 0x100};
// Skips at both ends: main area from 48, internal area from 0xC8 to 0xFF - 7 = 0xF8, which leaves
// seven bytes of the array behind it.
constexpr Geometry kByteChipSkips{"byte access with skips", 1, 1, 48, 8, 7, 0xBA, 0x100};
// Internal area 0x1D0 + 0x80 = 0x250 up to 0x3FF - 0x20 = 0x3DF.
constexpr Geometry kDwordChip{"DWORD access", 2, 2, 0, 0x80, 0x20, 0x1CC, 0x400};
constexpr Geometry kNoInternal{"no internal area", 1, 0, 0x20, 0, 0, 0xFA, 0x100};

constexpr uint8_t kMark1[] = {0x01};
constexpr uint8_t kMark2[] = {0x02};
constexpr uint8_t kMark3[] = {0x03};
constexpr uint8_t kD1[] = {0x11, 0x22};

class EfuseSeekTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = CreateIoRequest(nullptr);
    ASSERT_TRUE(context_);
    Use(kByteChip);
  }

  // Overwrites every geometry value the seek uses, so one test can switch chips in a loop without
  // anything left over from the previous case.
  void Use(const Geometry& chip) {
    context_->HwSuppOtpVer = chip.otpVer;
    EfuseTable& efuse = context_->Efuse;
    efuse.HwSuppInternalEfuseVer = chip.internalVer;
    efuse.EfuseSkipByte = chip.skip;
    efuse.InternalEfuseSkipByte = chip.internalSkip;
    efuse.InternalEfuseSkipLastOfByte = chip.internalSkipLast;
    efuse.EfuseAutoloadEnd = chip.autoloadEnd;
    efuse.EfuseTotalSize = chip.totalSize;
  }

  // The reader keeps a reference to the image, so the image must outlive it. A refused image read
  // becomes an error code, which the seek treats as the end of the walk.
  static EfuseByteReader Reader(ContentImage& image) {
    return [&image](uint16_t position, uint8_t& value) -> uint32_t {
      return image.Read(position, value) ? PG_SUCCESS : E_PG_EFUSE_READ_FAIL;
    };
  }

  uint16_t Seek(ContentImage& image, RecordKind kind, uint32_t address, const uint8_t* data,
                uint8_t length, bool internal, uint16_t start) {
    return EfuseSeekGphyUphyAndEndOfOtp(context_.get(), &context_->Adapters[0], kind, address, data,
                                        length, internal, start, Reader(image));
  }

  // Seeks the end of the used content: the blank 0xFF byte behind the last record, or the total
  // size when the walk meets none.
  uint16_t End(ContentImage& image, bool internal, uint16_t start) {
    return Seek(image, RecordKind::EndOfAutoload, 0, nullptr, 1, internal, start);
  }

  std::unique_ptr<IoRequest> context_;
};

TEST_F(EfuseSeekTest, AreaByChipAndFlag) {
  struct Case {
    const Geometry& chip;
    bool internal;
    uint32_t first;
    uint32_t last;
  };
  const Case cases[] = {
      {kByteChip, false, 0, 0xBA},
      {kByteChip, true, 0xC8, 0xFF},
      {kByteChipSkips, false, 48, 0xBA},
      {kByteChipSkips, true, 0xC8, 0xF8},
      {kDwordChip, false, 0, 0x1CC},
      {kDwordChip, true, 0x250, 0x3DF},
      {kNoInternal, false, 0x20, 0xFA},
      {kNoInternal, true, 0x20, 0xFA},  // no internal area: the main one
  };
  for (const Case& c : cases) {
    Use(c.chip);
    ContentArea area = EfuseSeekArea(context_.get(), c.internal);
    EXPECT_EQ(area.first, c.first) << c.chip.name << " internal " << c.internal;
    EXPECT_EQ(area.last, c.last) << c.chip.name << " internal " << c.internal;
  }
}

TEST_F(EfuseSeekTest, WalksTheSelectedAreaFromItsFirstByte) {
  // Every image is 0xFF except what a case lays out, so an answer of a blank byte in front
  // of the area would show a walk that began too early.
  struct Case {
    const Geometry& chip;
    bool internal;
    uint32_t recordAt;
  };
  const Case cases[] = {
      {kByteChip, false, 0},        {kByteChip, true, 0xC8},   {kByteChipSkips, false, 48},
      {kByteChipSkips, true, 0xC8}, {kDwordChip, false, 0},    {kDwordChip, true, 0x250},
      {kNoInternal, false, 0x20},   {kNoInternal, true, 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip.name) + (c.internal ? " internal" : " main"));
    Use(c.chip);
    // The image's cursor starts at the expected first byte of the area, so the record lies exactly
    // where the walk has to begin.
    ContentImage image(c.chip.totalSize, c.recordAt);
    uint32_t at = image.Put(EncodeUsbRecord(0xC000, kD1));
    uint32_t end = image.Cursor();
    EXPECT_EQ(End(image, c.internal, 0), end);
    // The second seek starts afresh from the area's first byte, since a hint of 0 is not strictly
    // inside any of these areas.
    EXPECT_EQ(Seek(image, RecordKind::UsbAccess, 0xC000, kD1, 2, c.internal, 0), at);
  }
}

// The area is 0xC8 to 0xF8. Each record takes five bytes, three of header and two of data, so the
// second lies at 0xCD and the end at 0xD2. A refused hint shows as finding the first record; an
// accepted one starts behind it and can only reach the end.
TEST_F(EfuseSeekTest, StartHintMustLieStrictlyInsideTheArea) {
  Use(kByteChipSkips);
  ContentImage image(0x100, 0xC8);
  uint32_t first = image.Put(EncodeUsbRecord(0xC000, kD1));
  uint32_t second = image.Put(EncodeUsbRecord(0xC002, kD1));
  uint32_t end = image.Cursor();
  struct Case {
    uint16_t start;
    uint32_t expected;
  };
  const Case cases[] = {
      {0xC8, first},  // the area's first byte
      {0xF8, first},  // its last byte
      {0xC0, first},  // in front of the area
      {0x00, first},
      {0xFF, first},                         // behind it
      {static_cast<uint16_t>(second), end},  // strictly inside, behind the record
  };
  for (const Case& c : cases) {
    // No data is given, so kind, address and length alone decide the match.
    EXPECT_EQ(Seek(image, RecordKind::UsbAccess, 0xC000, nullptr, 2, true, c.start), c.expected)
        << std::hex << "start " << c.start;
  }
}

TEST_F(EfuseSeekTest, WithoutAnEndByteTheTotalSizeOrTheLastMatch) {
  struct Case {
    const Geometry& chip;
    bool internal;
    bool withMatch;
  };
  // An internal case needs a chip whose skip count leaves a byte behind the area: on kByteChip the
  // limit is 0xFF, and the check of the byte after it would run off the image.
  const Case cases[] = {
      {kByteChip, false, false},  {kByteChip, false, true}, {kByteChipSkips, true, false},
      {kDwordChip, false, false}, {kDwordChip, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip.name) + (c.internal ? " internal" : " main"));
    Use(c.chip);
    ContentArea area = EfuseSeekArea(context_.get(), c.internal);
    ContentImage image(c.chip.totalSize, area.first);
    uint32_t match = c.withMatch ? image.Put(EncodeUsbRecord(0xC000, kD1)) : c.chip.totalSize;
    // Zeroes everything from the cursor through the limit byte. In the byte chip's main area with
    // a match, that is 0xBA + 1 - 5 = 0xB6 bytes. The walk passes over 0x00 bytes, so nothing in
    // the area stops it early.
    image.Fill(0x00, area.last + 1 - image.Cursor());
    // The byte behind the area is blank: a walk running too far would stop there.
    EXPECT_EQ(image.Bytes().at(area.last + 1), 0xFF);
    // The end seek has no match to fall back on, even with a record present, so it answers the
    // total size in every case.
    EXPECT_EQ(End(image, c.internal, 0), c.chip.totalSize);
    EXPECT_EQ(Seek(image, RecordKind::UsbAccess, 0xC000, kD1, 2, c.internal, 0), match);
  }
}

TEST_F(EfuseSeekTest, MarkerRecordsOfTheInternalArea) {
  // Markers of a chip's production test: the last marker record decides which one holds.
  Use(kByteChip);
  // This is the area's first byte, so the hint is not strictly inside; the walk begins there
  // because the area does.
  const uint16_t start = 0xC0 + 8;
  struct Case {
    const char* name;
    std::vector<const uint8_t*> written;
    // Answers for the seeks of marker 1, 2 and 3: index into `written`, -1 the end.
    int m1, m2, m3;
  };
  const Case cases[] = {
      {"no marker", {}, -1, -1, -1},
      {"marker 1", {kMark1}, 0, -1, -1},
      {"marker 1, then 3", {kMark1, kMark3}, -1, -1, 1},
      {"marker 3, then 2", {kMark3, kMark2}, -1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContentImage image(0x100, start);
    std::vector<uint32_t> positions;
    for (const uint8_t* mark : c.written) {
      positions.push_back(image.Put(EncodePlaRecord(0xE814, std::span(mark, 1))));
    }
    uint32_t end = End(image, true, start);
    EXPECT_EQ(end, image.Cursor());
    // Turns a case's index into a position; -1 stands for the end found in this image, which moves
    // with the number of records written.
    auto answer = [&](int index) { return index < 0 ? end : positions[index]; };
    EXPECT_EQ(Seek(image, RecordKind::PlaAccess, 0xE814, kMark1, 1, true, start), answer(c.m1));
    EXPECT_EQ(Seek(image, RecordKind::PlaAccess, 0xE814, kMark2, 1, true, start), answer(c.m2));
    EXPECT_EQ(Seek(image, RecordKind::PlaAccess, 0xE814, kMark3, 1, true, start), answer(c.m3));
  }
}

// The records lie at 0, 5 and 10, and the read at 5 fails. The first and third are identical, so
// an answer of 0 shows that the third was never reached.
TEST_F(EfuseSeekTest, AFailedReadEndsTheWalk) {
  Use(kByteChip);
  ContentImage image(0x100, 0);
  uint32_t match = image.Put(EncodeUsbRecord(0xC000, kD1));
  uint32_t failing = image.Put(EncodeUsbRecord(0xC002, kD1));
  image.FailAt(failing);
  image.Put(EncodeUsbRecord(0xC000, kD1));
  EXPECT_EQ(End(image, false, 0), 0x100);
  EXPECT_EQ(Seek(image, RecordKind::UsbAccess, 0xC000, kD1, 2, false, 0), match);
  // The failing byte is the furthest one asked for: the walk neither retries behind it nor skips
  // over it.
  EXPECT_EQ(image.Furthest(), static_cast<int64_t>(failing));
}

TEST_F(EfuseSeekTest, NeverReadsBeyondTheArray) {
  // A record at the internal area's last byte runs past byte 0xFF; a wrapping byte address
  // would read the array's first bytes as its continuation.
  Use(kByteChip);
  // The image is twice the chip's 0x100 bytes, so a read past the array would succeed here and
  // show up in Furthest instead of failing unnoticed.
  ContentImage image(0x200, 0xC8);
  // Fills 0x37 bytes, 0xC8 to 0xFE, which puts the record's first byte at 0xFF and the rest of it
  // beyond the array.
  image.Fill(0x00, 0xFF - 0xC8);
  const std::vector<uint8_t> data(2, 0x00);
  image.Put(EncodeUsbRecord(0x0000, data));  // 41 00 00 | 00 00 beyond the array
  EXPECT_EQ(Seek(image, RecordKind::UsbAccess, 0x0000, data.data(), 2, true, 0xC8), 0x100);
  EXPECT_LT(image.Furthest(), 0x100);
}

TEST_F(EfuseSeekTest, DashRecordsOnlyOnTheSecondRecordFormat) {
  const uint8_t ocp[] = {0x01, 0x00, 0x00, 0x00};
  struct Case {
    const Geometry& chip;
    bool found;
  };
  const Case cases[] = {{kDwordChip, true}, {kByteChip, false}};
  for (const Case& c : cases) {
    Use(c.chip);
    ContentImage image(c.chip.totalSize, 0);
    uint32_t at = image.Put(EncodeDashOcpRecord(0x0000E000, ocp));
    uint32_t end = image.Cursor();
    // The byte chip has record format 1, where this kind is not matched; the seek then answers the
    // end behind the record.
    EXPECT_EQ(Seek(image, RecordKind::DashOcpAccessV2, 0x0000E000, nullptr, 4, false, 0),
              c.found ? at : end)
        << c.chip.name;
  }
}

TEST_F(EfuseSeekTest, TracesEntryAndExit) {
  ContentImage image(0x100, 0);
  context_->DbgMsgLevel |= DBG_TRACE;
  context_->Adapters[0].NicIndex = 1;
  StdoutCapture capture;
  End(image, false, 0);
  // The whole captured text is compared, so any further output from the seek would fail the test
  // as well.
  EXPECT_EQ(capture.Text(),
            "#1 EfuseSeekGphyUphyAndEndOfOtp ====>\n#1 <==== EfuseSeekGphyUphyAndEndOfOtp\n");
}

// The areas as the chip profiles lay them out.
class EfuseSeekProfileTest : public ProfileTest {};

// Setup fills the geometry from the profile, so this checks the profile values and the bounds
// arithmetic together. KVL3330BvA, for example, ends its internal area at 0xF8, a skip of 7 from
// 0xFF.
TEST_F(EfuseSeekProfileTest, AreasOfTheChipProfiles) {
  struct Case {
    const char* name;
    int32_t family, icCode, product;
    ContentArea main, internal;
  };
  const Case cases[] = {
      {"KVL3320B", FAMILY_3320, 4, 1, {0, 0xBA}, {0xC8, 0xFF}},
      {"KVL3310B", FAMILY_3320, 5, 5, {0x20, 0xBA}, {0xC8, 0xFF}},
      {"KVL3330vA", FAMILY_3330, 7, 7, {0, 0xBA}, {0xC8, 0xFF}},
      {"KVL3330BvA", FAMILY_3330, 10, 16, {0, 0xBA}, {0xC8, 0xF8}},
      {"KVL3360", FAMILY_3360, 14, 27, {0, 0x1CC}, {0x250, 0x3DF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Setup(Chip(c.family, c.icCode, c.product)), 0u);
    ContentArea main = EfuseSeekArea(&Context(), false);
    ContentArea internal = EfuseSeekArea(&Context(), true);
    EXPECT_EQ(main.first, c.main.first);
    EXPECT_EQ(main.last, c.main.last);
    EXPECT_EQ(internal.first, c.internal.first);
    EXPECT_EQ(internal.last, c.internal.last);
    // Each area's limit byte still lies inside the array.
    EXPECT_LT(internal.last, Context().Efuse.EfuseTotalSize);
  }
}

}  // namespace KV_UNITY_ID
