/*
 * Checks the descriptor builders byte by byte, without a controller or a flash part. Output
 * buffers are filled with 0xAA beforehand, so a byte the builder skipped or wrote beyond its end
 * shows up in the comparison. The page cases also feed each descriptor length to the batch
 * rounding, which ties the two calculations together.
 */
#include "patch/flash/flash_descriptor.h"

#include <gtest/gtest.h>

#include <vector>

namespace KV_UNITY_ID {

TEST(BitReverse, MirrorsEveryBit) {
  EXPECT_EQ(BitReverse(0x06), 0x60);
  EXPECT_EQ(BitReverse(0x02), 0x40);
  EXPECT_EQ(BitReverse(0x20), 0x04);
  EXPECT_EQ(BitReverse(0xD8), 0x1B);
  EXPECT_EQ(BitReverse(0x01), 0x80);
  EXPECT_EQ(BitReverse(0xFF), 0xFF);
  for (int value = 0; value < 256; ++value) {
    // Reversing twice must give back the input, which covers all 256 values without a second
    // table.
    EXPECT_EQ(BitReverse(BitReverse(static_cast<uint8_t>(value))), value);
  }
}

TEST(EraseDescriptor, CountBytesStayCommandBytesAreReversed) {
  std::vector<uint8_t> out(kEraseDescriptorBytes, 0xAA);
  BuildEraseDescriptor(0x20, 0x123000, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x01, 0x60, 0x04, 0x04, BitReverse(0x12), BitReverse(0x30),
                                       0x00, 0, 0, 0, 0, 0}));
  // The buffer still holds the previous erase, so the address bytes 0x30 and 0x04 from before must
  // be overwritten as well.
  BuildEraseDescriptor(0xD8, 0x1F0000, out);
  EXPECT_EQ(out,
            (std::vector<uint8_t>{0x01, 0x60, 0x04, 0x1B, BitReverse(0x1F), 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ChipEraseDescriptor, EightBytes) {
  std::vector<uint8_t> out(kChipEraseDescriptorBytes, 0xAA);
  BuildChipEraseDescriptor(0xC7, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x01, 0x60, 0x01, BitReverse(0xC7), 0, 0, 0, 0}));
}

struct PageCase {
  const char* name;
  size_t dataBytes;
  size_t descriptorBytes;
  size_t handover;  // as a batch of its own
};

void PrintTo(const PageCase& c, std::ostream* out) {
  *out << c.name;
}

class PageDescriptorTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageDescriptorTest, LengthFillerAndHandover) {
  const PageCase& c = GetParam();
  std::vector<uint8_t> data(c.dataBytes);
  for (size_t i = 0; i < data.size(); ++i) {
    // The step 7 is odd, so 256 consecutive values are all different modulo 256 and a shifted or
    // swapped data byte cannot go unnoticed.
    data[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  // The eight extra bytes keep the guard check at index 264 inside the vector for a full page.
  std::vector<uint8_t> out(kFullPageDescriptorBytes + 8, 0xAA);
  ASSERT_EQ(BuildPageDescriptor(0x0A0B00, data, out), c.descriptorBytes);
  EXPECT_EQ(PageDescriptorBytes(c.dataBytes), c.descriptorBytes);
  EXPECT_EQ(out[0], 0x01);
  EXPECT_EQ(out[1], 0x60);
  EXPECT_EQ(out[2], static_cast<uint8_t>(c.dataBytes - 1));
  EXPECT_EQ(out[3], 0x40);
  EXPECT_EQ(out[4], BitReverse(0x0A));
  EXPECT_EQ(out[5], BitReverse(0x0B));
  EXPECT_EQ(out[6], 0x00);
  for (size_t i = 0; i < c.dataBytes; ++i) {
    ASSERT_EQ(out[7 + i], BitReverse(data[i])) << i;
  }
  if (c.dataBytes % 2 == 0) {
    EXPECT_EQ(out[7 + c.dataBytes], 0xFF);
  }
  EXPECT_EQ(out[c.descriptorBytes], 0xAA) << "nothing written past the descriptor";
  EXPECT_EQ(BatchHandoverBytes(c.descriptorBytes), c.handover);
}

// Even and odd lengths take different paths: 100 bytes need the filler and give 108, while 99 give
// 106, which the two end bytes bring to exactly 108 with no further rounding.
INSTANTIATE_TEST_SUITE_P(Pages, PageDescriptorTest,
                         ::testing::Values(PageCase{"FullPage", 256, 264, 268},
                                           PageCase{"HundredBytes", 100, 108, 112},
                                           PageCase{"OddLength", 99, 106, 108},
                                           PageCase{"OneByte", 1, 8, 12}),
                         [](const auto& info) { return info.param.name; });

TEST(BatchHandoverBytes, FifteenFullPagesFillOneBuffer) {
  // 15 * 264 is 3960, plus 2 is 3962, rounded up to 3964; a sixteenth full page would make 4224
  // and exceed kMaxDescriptorBytes.
  EXPECT_EQ(BatchHandoverBytes(15 * kFullPageDescriptorBytes), 3964u);
}

}  // namespace KV_UNITY_ID
