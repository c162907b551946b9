/*
 * Checks the byte enable mask against a table of addresses and lengths, within one double word and
 * across several.
 */
#include "patch/device/byte_enable.h"

#include <gtest/gtest.h>

namespace KV_UNITY_ID {

TEST(ByteEnableMask, FirstAndLastDoubleWordOfTheData) {
  struct Case {
    uint32_t address;
    uint32_t length;
    uint8_t mask;
  };
  // For 0x1003 and 2 bytes, bit 3 covers the first and 0x10 the second, together 0x18.
  const Case cases[] = {
      {0x1000, 1, 0x01},  {0x1002, 1, 0x04},  {0x1003, 1, 0x08}, {0x1000, 2, 0x03},
      {0x1002, 2, 0x0C},  {0x1003, 2, 0x18},  {0x1000, 4, 0x0F}, {0x1001, 3, 0x0E},
      {0x1001, 4, 0x1E},  {0x1002, 4, 0x3C},  {0x1003, 4, 0x78}, {0x1000, 8, 0xFF},
      {0x1001, 63, 0xFE}, {0x1002, 64, 0x3C}, {0x1000, 0, 0x00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ByteEnableMask(c.address, c.length), c.mask)
        << std::hex << c.address << " length " << std::dec << c.length;
  }
}

}  // namespace KV_UNITY_ID
