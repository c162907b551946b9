#include "patch/eeprom/eeprom_display.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CountCase {
  const char* name;
  uint8_t last;        // the last byte of the part
  uint8_t beforeLast;  // the byte before it
  int count;           // -1: more than 16
};

class WriteCount : public ::testing::TestWithParam<CountCase> {};

// The counter clears the lowest set bit of the last byte per write, then of the byte before.
TEST_P(WriteCount, IsTheLowestSetBitOfTheFirstNonZeroByte) {
  const CountCase& c = GetParam();
  EXPECT_EQ(EepromWriteCount(c.last, c.beforeLast), c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Counter, WriteCount,
    ::testing::Values(CountCase{"Blank", 0xFF, 0xFF, 0},
                      CountCase{"BeforeLastHalfUsedIsNotCounted", 0xFF, 0xFE, 0},
                      CountCase{"OneWrite", 0xFE, 0xFF, 1}, CountCase{"SevenWrites", 0x80, 0xFF, 7},
                      CountCase{"LastUsedUp", 0x00, 0xFF, 8},
                      CountCase{"TenWrites", 0x00, 0xFC, 10},
                      CountCase{"BothUsedUp", 0x00, 0x00, -1}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

}  // namespace
