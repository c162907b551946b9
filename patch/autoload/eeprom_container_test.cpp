/*
 * Checks the layout arithmetic, the flag table, the image head and the write counter. Each test
 * calls the functions on plain numbers or an in-memory image, so no device is involved. The
 * counter test carries its two bytes from run to run, as each count builds on the last.
 */
#include "patch/autoload/eeprom_container.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <vector>

namespace KV_UNITY_ID {

TEST(EepromContainer, LayoutOfTheSupportedSizes) {
  struct Case {
    uint32_t size;
    uint32_t limit;
    uint32_t errorStatus;
  };
  for (const Case& c : {Case{128, 122, 125}, Case{256, 250, 253}, Case{512, 506, 509}}) {
    EXPECT_EQ(EepromLimitFor(c.size), c.limit);
    EXPECT_EQ(EepromErrorStatusOffset(c.size), c.errorStatus);
    EXPECT_EQ(EepromCounterFirstOffset(c.size), c.size - 1);
    EXPECT_EQ(EepromCounterSecondOffset(c.size), c.size - 2);
  }
}

TEST(EepromContainer, ErrorStatusFlagsSelfCheck) {
  std::set<uint8_t> bits;
  for (const ErrorStatusFlag& flag : EepromErrorStatusFlags()) {
    // One bit per flag, and no bit twice, lets each condition be read from the status byte on its
    // own.
    EXPECT_EQ(std::popcount(flag.bit), 1);
    EXPECT_TRUE(bits.insert(flag.bit).second);
  }
  EXPECT_EQ(bits.size(), 4u);
}

TEST(EepromContainer, HeadHoldsTheIdCodeAndTheNodeId) {
  std::vector<uint8_t> image(128, 0xFF);
  EXPECT_FALSE(EepromIdCodePresent(image));
  // Eight bytes are written, so byte 8, where records start, must still be 0xFF.
  PutEepromHead(image, {0x02, 0xC5, 0xA1, 0x68, 0x00, 0x01});
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 9),
            (std::vector<uint8_t>{0x29, 0x81, 0x02, 0xC5, 0xA1, 0x68, 0x00, 0x01, 0xFF}));
  EXPECT_TRUE(EepromIdCodePresent(image));
}

TEST(WriteCounter, EachRunClearsOneBitFirstByteFirst) {
  uint8_t first = 0xFF;
  uint8_t second = 0xFF;
  EXPECT_EQ(WriteCount(first, second), 0u);
  for (uint32_t run = 1; run <= 16; ++run) {
    CountOneWrite(first, second);
    EXPECT_EQ(WriteCount(first, second), run);
    // The first byte reaches zero at run 8, so the second changes from run 9.
    EXPECT_EQ(second == 0xFF, run <= 8) << run;
  }
  EXPECT_TRUE(WriteCountSaturated(first, second));
  CountOneWrite(first, second);  // nothing left to clear
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(WriteCountSaturated(0x00, 0x80));
}

}  // namespace KV_UNITY_ID
