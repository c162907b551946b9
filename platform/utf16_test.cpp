#include "platform/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace KV_UNITY_ID {

std::string Convert(std::u16string_view units) {
  std::string out;
  platform::AppendUtf16AsUtf8(out, units.size(), [&](size_t i) { return units[i]; });
  return out;
}

TEST(Utf16, ConvertsEachKindOfCharacter) {
  struct Case {
    std::u16string_view units;
    std::string utf8;
  };
  const Case cases[] = {
      {u"USB\\VID_3A7E", "USB\\VID_3A7E"},
      {u"\u00e9", "\xC3\xA9"},
      {u"\u20ac", "\xE2\x82\xAC"},
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},    // a surrogate pair is one character
      {u"a\xD83D\x0062", "a\xEF\xBF\xBD\x62"},  // a lone high surrogate before "b"
      {u"\xDE00", "\xEF\xBF\xBD"},              // a lone low surrogate
      {u"\xD83D", "\xEF\xBF\xBD"},              // a high surrogate at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Convert(c.units), c.utf8);
  }
}

}  // namespace KV_UNITY_ID
