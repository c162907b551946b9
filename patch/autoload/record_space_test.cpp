#include "patch/autoload/record_space.h"

#include <gtest/gtest.h>

#include "patch/autoload/record_layout.h"

namespace KV_UNITY_ID {

// A 93C46-sized container: limit byte 122.
constexpr uint32_t kLimit = 122;

TEST(RecordFits, MustEndBeforeTheLimitByte) {
  struct Case {
    const char* name;
    uint32_t position;
    uint32_t size;
    bool fits;
  };
  const Case cases[] = {
      {"two bytes left, UPHY 2.0", kLimit - 2, RecordSize(0xA0, 1), true},
      {"two bytes left, UPHY 3.0", kLimit - 2, RecordSize(0x60, 1), false},
      {"ends right before the limit", kLimit - 5, RecordSize(0x80, 1), true},
      {"would cover the limit", kLimit - 4, RecordSize(0x80, 1), false},
      {"at the limit itself", kLimit, 1, false},
      {"past the limit (no wrap-around)", kLimit + 1, 1, false},
      {"far past the limit", 0xFFFFFFF0u, 4, false},
      {"empty content", 8, 35, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordFits(c.position, c.size, kLimit), c.fits) << c.name;
  }
}

TEST(ContentFull, OnlyBeyondTheLimitByte) {
  EXPECT_FALSE(ContentFull(kLimit, kLimit));
  EXPECT_TRUE(ContentFull(kLimit + 1, kLimit));
  EXPECT_TRUE(ContentFull(128, kLimit));  // no end found: the size is answered
}

TEST(VersionRecordFits, StricterThanOtherRecords) {
  // Seven bytes at limit - 7 would fit as an ordinary record, but not as the version record.
  EXPECT_TRUE(RecordFits(kLimit - 7, 7, kLimit));
  EXPECT_FALSE(VersionRecordFits(kLimit - 7, kLimit));
  EXPECT_TRUE(VersionRecordFits(kLimit - 8, kLimit));
  EXPECT_FALSE(VersionRecordFits(0xFFFFFFFFu, kLimit));
}

TEST(Uphy20PaddingOn3320, OnlyTheLastTwoBytesOfASixteenByteLinePad) {
  struct Case {
    uint32_t position;
    uint32_t padding;
  };
  const Case cases[] = {
      {0x20, 0}, {0x2D, 0},  // inside a line
      {0x2E, 2}, {0x2F, 1},  // the last two bytes: on to the next line
      {0x30, 0}, {0xFE, 2}, {0x1CF, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Uphy20PaddingOn3320(c.position), c.padding) << std::hex << c.position;
    EXPECT_LE(Uphy20PaddingOn3320(c.position), kMaxUphy20Padding);
  }
}

}  // namespace KV_UNITY_ID
