/*
 * Tests the path comparison by itself, without adapters or a context, including paths that fill
 * their field to the last character.
 */
#include "patch/adapter/nic_order.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace KV_UNITY_ID {

// Text that reaches the field's length is cut there and leaves no terminating zero; shorter text
// is followed by zeros.
std::array<uint16_t, KVL_DEVICE_PATH_CHARS> Path(const std::string& text) {
  std::array<uint16_t, KVL_DEVICE_PATH_CHARS> path{};
  for (size_t i = 0; i < text.size() && i < path.size(); ++i) {
    path[i] = static_cast<unsigned char>(text[i]);
  }
  return path;
}

TEST(CompareDevicePaths, ComparesWhatFollowsTheFirstBrace) {
  struct Case {
    std::string a;
    std::string b;
    int sign;
  };
  const Case cases[] = {
      {"x{1}", "y{2}", -1},
      {"zzzz{1}", "a{2}", -1},      // the part before "{" does not count
      {"a{9}", "bbbbbbbb{10}", 1},  // character by character, not by number
      {"p{abc}", "q{abc}", 0},
      {"p{ab", "q{abc}", -1},           // the shorter one ends first
      {"a{b{2}", "a{b{1}", 1},          // only the first "{" is skipped
      {"no-brace-b", "no-brace-a", 1},  // without "{" the whole path is compared
      {"{b}", "a", 1},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    const auto a = Path(c.a);
    const auto b = Path(c.b);
    const int forward = CompareDevicePaths(a.data(), b.data());
    const int backward = CompareDevicePaths(b.data(), a.data());
    // Reduces the result to -1, 0 or 1, since only its sign is promised. Swapping the arguments
    // must flip that sign.
    EXPECT_EQ((forward > 0) - (forward < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ((backward > 0) - (backward < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST(CompareDevicePaths, PathsFillingTheWholeFieldCompareEqualAtItsEnd) {
  // The brace and the letters are one character longer than the field, so no zero ends the path.
  const auto a = Path("{" + std::string(KVL_DEVICE_PATH_CHARS, 'k'));
  auto b = a;
  EXPECT_EQ(CompareDevicePaths(a.data(), b.data()), 0);
  // A difference in the very last character must still count.
  b[KVL_DEVICE_PATH_CHARS - 1] = 'l';
  EXPECT_LT(CompareDevicePaths(a.data(), b.data()), 0);
}

}  // namespace KV_UNITY_ID
