/*
 * Runs a table of paths through NativePath: doubled backslashes stay doubled as slashes, and
 * native or empty paths come back as they were.
 */
#include "platform/native_path.h"

#include <gtest/gtest.h>

TEST(NativePath, BackslashesReadAsSlashes) {
  struct Case {
    const char* given;
    const char* expected;
  };
  const Case cases[] = {
      {"..\\KvPGtoolUI.cfg", "../KvPGtoolUI.cfg"},
      {"..\\PellardPGtoolUI.cfg", "../PellardPGtoolUI.cfg"},
      {"a\\b\\\\c", "a/b//c"},
      {"already/native", "already/native"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NativePath(c.given), c.expected);
  }
}
