/*
 * Checks how the installer image is built and divided: the header bytes, the units it is cut into,
 * the blank units from its end to the end of the flash, and reads that span header and file.
 * Describe turns a unit list into text so a whole layout compares as one string, and
 * ExpectContiguous checks that the units leave no gap or overlap. Offsets count from the start of
 * the image, header included.
 */
#include "patch/flash/flash_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace KV_UNITY_ID {

TEST(ImageHeader, FieldsThenErased) {
  const ImageHeader header = BuildImageHeader({1, 2, 3, 4}, {5, 6, 7, 8});
  EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.begin() + 8),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  for (size_t i = 8; i < header.size(); ++i) {
    ASSERT_EQ(header[i], 0xFF) << i;
  }
}

// A unit reads as kind, number, offset and length: S16@65536+4096 is sector 16 at offset 65536,
// 4096 bytes long. Each entry ends in a space, which the expected strings need too.
std::string Describe(const std::vector<ImageUnit>& units) {
  std::string text;
  for (const ImageUnit& unit : units) {
    const char kind = unit.kind == UnitKind::kBlock    ? 'B'
                      : unit.kind == UnitKind::kSector ? 'S'
                                                       : 'P';
    text += kind + std::to_string(unit.Number()) + "@" + std::to_string(unit.offset) + "+" +
            std::to_string(unit.length) + " ";
  }
  return text;
}

// The units cover the image exactly once, in order.
void ExpectContiguous(const std::vector<ImageUnit>& units, uint32_t from, uint32_t to) {
  uint32_t at = from;
  for (const ImageUnit& unit : units) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(unit.offset, at) << Describe(units);
    at += unit.length;
  }
  EXPECT_EQ(at, to) << Describe(units);
}

struct UnitsCase {
  const char* name;
  uint32_t isoBytes;
  bool blockMode;
  const char* units;
  uint32_t progressUnits;
};

void PrintTo(const UnitsCase& c, std::ostream* out) {
  *out << c.name;
}

class ImageUnitsTest : public ::testing::TestWithParam<UnitsCase> {};

TEST_P(ImageUnitsTest, CutsTheImageAsWrittenAndChecked) {
  const UnitsCase& c = GetParam();
  const uint32_t image = c.isoBytes + kImageHeaderBytes;
  const std::vector<ImageUnit> units = ImageUnits(image, c.blockMode);
  EXPECT_EQ(Describe(units), c.units);
  ExpectContiguous(units, 0, image);
  // Progress counts units of the mode, rounded up, whatever pages the tail is cut into: 70154
  // image bytes are 2 blocks, 8492 are 3 sectors.
  EXPECT_EQ(ProgressUnits(image, c.blockMode), c.progressUnits);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ImageUnitsTest,
    ::testing::Values(
        // 61440 bytes fill block 0 exactly.
        UnitsCase{"FitsBlockZero", 61440, true, "B0@0+65536 ", 1},
        // A small image is block 0 as one unit of 4196 bytes.
        UnitsCase{"HundredBytesBlockMode", 100, true, "B0@0+4196 ", 1},
        UnitsCase{"HundredBytesSectorMode", 100, false, "S0@0+4096 P0@4096+100 ", 2},
        // Past block 0: the partial last block as sectors, pages and the partial page.
        UnitsCase{"PartialSecondBlock", 61440 + 4096 + 512 + 10, true,
                  "B0@0+65536 S16@65536+4096 P0@69632+256 P1@69888+256 P2@70144+10 ", 2},
        UnitsCase{"TwoFullBlocks", 61440 + 65536, true, "B0@0+65536 B1@65536+65536 ", 2},
        UnitsCase{"SectorModeWholeSectors", 8192, false, "S0@0+4096 S1@4096+4096 S2@8192+4096 ", 3},
        UnitsCase{"SectorModePartial", 4096 + 300, false,
                  "S0@0+4096 S1@4096+4096 P0@8192+256 P1@8448+44 ", 3}),
    [](const auto& info) { return info.param.name; });

TEST(BlankUnits, RestOfPageSectorBlockThenWholeUnits) {
  // Image of 4196 bytes on a 128 KB flash: rest of page 16, pages 17-31 of sector 1, sectors
  // 2-15 of block 0, then block 1.
  const std::vector<ImageUnit> units = BlankUnits(4196, 2 * 65536, true);
  ExpectContiguous(units, 4196, 2 * 65536);
  ASSERT_GE(units.size(), 3u);
  EXPECT_EQ(units[0].kind, UnitKind::kPage);
  // 4196 is 100 bytes into page 16, which starts at 4096.
  EXPECT_EQ(units[0].length, 256u - 100u);
  // Entry 0 is the rest of page 16 and entries 1 to 15 are pages 17 to 31, so sector 2 comes at
  // index 16.
  EXPECT_EQ(units[15].kind, UnitKind::kPage);
  EXPECT_EQ(units[16].kind, UnitKind::kSector);
  EXPECT_EQ(units[16].Number(), 2u);
  EXPECT_EQ(units.back().kind, UnitKind::kBlock);
  EXPECT_EQ(units.back().Number(), 1u);
}

TEST(BlankUnits, SectorModeEndsWithSectorsAndNothingAfterAFullFlash) {
  const std::vector<ImageUnit> units = BlankUnits(8192, 5 * 4096, false);
  // The image fills sectors 0 and 1, so three of the five sectors remain.
  EXPECT_EQ(Describe(units), "S2@8192+4096 S3@12288+4096 S4@16384+4096 ");
  EXPECT_TRUE(BlankUnits(65536, 65536, true).empty());
}

TEST(ReadImageBytes, HeaderThenFile) {
  FILE* iso = std::tmpfile();
  std::vector<uint8_t> file(5000);
  std::iota(file.begin(), file.end(), uint8_t{0});
  ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), iso), file.size());
  const ImageHeader header = BuildImageHeader({9, 9, 9, 9}, {8, 8, 8, 8});
  std::vector<uint8_t> out(8);
  // Offset 4092 takes the last 4 header bytes, still 0xFF, and the first 4 bytes of the file.
  ASSERT_TRUE(ReadImageBytes(iso, header, 4092, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 2, 3}));
  ASSERT_TRUE(ReadImageBytes(iso, header, 0, std::span(out).first(6)));
  EXPECT_EQ(out[4], 8);
  // File offset 4995 leaves 5 of the 5000 bytes, so asking for 10 must fail rather than pass as a
  // short read.
  std::vector<uint8_t> beyond(10);
  EXPECT_FALSE(ReadImageBytes(iso, header, 4096 + 4995, beyond));
  std::fclose(iso);
}

}  // namespace KV_UNITY_ID
