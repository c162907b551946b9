/*
 * Checks the text helpers with tables of accepted and refused input. The cases concentrate on the
 * edges: the largest value that fits, the first that does not, text long enough to overflow, and
 * characters such as signs, prefixes and blanks.
 */
#include "patch/base/hex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KV_UNITY_ID {

// The width limits the value and not the number of digits, so "100" fails at 8 bits while
// "000000FF" passes.
TEST(HexToValue, AcceptsOnlyDigitsThatFitTheWidth) {
  struct Case {
    const char* text;
    unsigned bits;
    std::optional<uint32_t> expected;
  };
  const Case cases[] = {
      {"0", 8, 0u},
      {"FF", 8, 0xFFu},
      {"ff", 8, 0xFFu},
      {"100", 8, std::nullopt},
      {"000000FF", 8, 0xFFu},  // leading zeros do not count
      {"FFFF", 16, 0xFFFFu},
      {"10000", 16, std::nullopt},
      {"FFFFFFFF", 32, 0xFFFFFFFFu},
      {"100000000", 32, std::nullopt},
      {"FFFFFFFFFFFFFFFFFFFF", 32, std::nullopt},  // no wrap-around
      {"", 8, std::nullopt},
      {"G0", 8, std::nullopt},
      {"0x10", 16, std::nullopt},
      {"-1", 16, std::nullopt},
      {" 1", 16, std::nullopt},
      {"1 ", 16, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexToValue(c.text, c.bits), c.expected) << '"' << c.text << "\" " << c.bits;
  }
  EXPECT_EQ(HexToValue(nullptr, 8), std::nullopt);
}

// 4294967295 is the largest 32-bit value; the next number up must fail instead of becoming 0.
TEST(DecimalToValue, AcceptsOnlyDigitsWithin32Bits) {
  struct Case {
    const char* text;
    std::optional<uint32_t> expected;
  };
  const Case cases[] = {
      {"0", 0u},
      {"15", 15u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"1A", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecimalToValue(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(HexTextToBytes, WholePairsThatFit) {
  struct Case {
    const char* text;
    size_t room;
    std::optional<std::vector<uint8_t>> expected;
  };
  const Case cases[] = {
      {"AB", 4, std::vector<uint8_t>{0xAB}},
      {"00ff10", 4, std::vector<uint8_t>{0x00, 0xFF, 0x10}},
      {"01020304", 4, std::vector<uint8_t>{1, 2, 3, 4}},
      {"0102030405", 4, std::nullopt},  // more than the room
      {"ABC", 4, std::nullopt},         // half a pair
      {"ABZZ", 4, std::nullopt},
      {"", 4, std::nullopt},
  };
  for (const Case& c : cases) {
    // The extra byte lies just past the span handed over, so a write beyond the room changes 0xEE.
    std::vector<uint8_t> out(c.room + 1, 0xEE);  // one guard byte
    std::optional<size_t> count = HexTextToBytes(c.text, std::span(out).first(c.room));
    // Both sides must agree before either optional is read below.
    ASSERT_EQ(count.has_value(), c.expected.has_value()) << c.text;
    if (count) {
      EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + *count), *c.expected) << c.text;
    }
    // Checked for refused text too, since a call that fails may still have written to its output.
    EXPECT_EQ(out.back(), 0xEE) << c.text;
  }
}

TEST(MacTextToBytes, ExactlyTwelveDigits) {
  EXPECT_EQ(MacTextToBytes("001122AaBbCc"),
            (std::array<uint8_t, 6>{0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC}));
  // These are too short, too long, twelve characters with a bad last digit, empty, and split by
  // colons.
  for (const char* bad : {"0011223344", "00112233445566", "00112233445G", "", "00:11:22:33:44"}) {
    EXPECT_EQ(MacTextToBytes(bad), std::nullopt) << bad;
  }
}

TEST(HexToUpper, ChangesLettersOnly) {
  // The z shows that letters outside the hexadecimal range are raised as well.
  std::string text = "c0de-ab_9z";
  HexToUpper(text.data());
  EXPECT_EQ(text, "C0DE-AB_9Z");
}

}  // namespace KV_UNITY_ID
