/*
 * Pins the result texts and the README's exit-code table to each other. The PgResultText and
 * FormatPgResult tests compare texts directly: exact wording, codes that print nothing, line
 * endings and the inserted brand name. For the README, ReadmeCodes parses the table into a map,
 * NameInText cuts the name out of a result text, and the last test joins the two by code number. A
 * new code with a text therefore needs a README row too.
 */
#include "patch/base/result_codes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/source_path.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// Console and log texts are listed separately because they can differ: for
// E_PG_UEFI_GET_CARDS_FAIL the console says "Get cards fail" and the log "Read cards fail".
TEST(PgResultText, CodesOfTheTableHaveTheirTexts) {
  struct Case {
    uint32_t code;
    const char* console;
    const char* log;
  };
  const Case cases[] = {
      {PG_SUCCESS, "Windows PG Success\n", "Windows PG Success\n"},
      {E_PG_ACTION_CONFLICT, "Error (E_PG_ACTION_CONFLICT): Input arguments conflict\n",
       "Error (E_PG_ACTION_CONFLICT): Input arguments conflict\n"},
      {E_PG_REGISTRY_ERROR, "Error (E_PG_REGISTRY_ERROR): Registry setting error\n",
       "Error (E_PG_REGISTRY_ERROR): Registry setting error\n"},
      {E_PG_EEPROM_NOT_SUPPORT, "Error (E_PG_EEPROM_NOT_SUPPORT): EEPROM not support\n",
       "Error (E_PG_EEPROM_NOT_SUPPORT): EEPROM not support\n"},
      {E_PG_UEFI_GET_CARDS_FAIL, "Error (E_PG_UEFI_GET_CARDS_FAIL): Get cards fail\n",
       "Error (E_PG_UEFI_GET_CARDS_FAIL): Read cards fail\n"},
      {E_PG_GUI_UNKNOWN_KEYWORD, "Error (E_PG_GUI_UNKNOWN_KEYWORD): GUI unknown keyword used\n",
       "Error (E_PG_GUI_UNKNOWN_KEYWORD): GUI unknown keyword used\n"},
      {E_PG_POOL_UNAVAILABLE, "Error (E_PG_POOL_UNAVAILABLE): Node ID pool not available\n",
       "Error (E_PG_POOL_UNAVAILABLE): Node ID pool not available\n"},
      {E_PG_POOL_EXHAUSTED, "Error (E_PG_POOL_EXHAUSTED): Node ID pool has no free address\n",
       "Error (E_PG_POOL_EXHAUSTED): Node ID pool has no free address\n"},
      {PG_FAILED, "Windows PG Failed\n", "Windows PG Failed\n"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(PgResultText(c.code, false), c.console) << c.code;
    EXPECT_STREQ(PgResultText(c.code, true), c.log) << c.code;
  }
}

TEST(PgResultText, UnnamedCodesPrintNothing) {
  for (uint32_t code : {29u, 30u, 44u, 46u, 47u, 160u, 176u, 177u, 178u, 256u, 0xFFFFFFFFu}) {
    EXPECT_EQ(PgResultText(code, false), nullptr) << code;
    // The prefilled buffer shows that a refused code leaves the caller's bytes alone, not merely
    // that false is returned.
    char buffer[16] = "untouched";
    EXPECT_FALSE(FormatPgResult(code, false, "Korvane", buffer, sizeof buffer)) << code;
    EXPECT_STREQ(buffer, "untouched");
  }
}

TEST(PgResultText, EveryTextIsOneLine) {
  for (uint32_t code = 0; code < 256; ++code) {
    const char* text = PgResultText(code, false);
    if (text != nullptr) {
      std::string line(text);
      // In a non-empty text the first newline must be the last character, so a missing newline
      // fails as well as a second line.
      EXPECT_EQ(line.find('\n'), line.size() - 1) << code;
    }
  }
}

TEST(FormatPgResult, BrandNameGoesIntoItsTwoTexts) {
  char buffer[128];
  ASSERT_TRUE(FormatPgResult(E_PG_NIC_NOT_EXIST, false, "Pellard", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Error (E_PG_NIC_NOT_EXIST): Pellard NIC not exist\n");
  ASSERT_TRUE(FormatPgResult(E_PG_CHECK_DRIVER_INST, true, "Korvane", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Error (E_PG_CHECK_DRIVER_INST): Korvane NIC driver does not exist\n");
  // A brand name with a conversion in it is text, not a format.
  ASSERT_TRUE(FormatPgResult(E_PG_NIC_NOT_EXIST, false, "%s%n", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Error (E_PG_NIC_NOT_EXIST): %s%n NIC not exist\n");
}

// The README's table of exit codes: code and name of each row ("| 14 | `E_PG_CHECK_CFG_FILE` |").
std::map<uint32_t, std::string> ReadmeCodes() {
  std::map<uint32_t, std::string> rows;
  std::istringstream lines(ReadWholeFile((SourceRoot() / "README.md").string()));
  for (std::string line; std::getline(lines, line);) {
    unsigned code = 0;
    char name[64] = "";
    // One match is enough: a row whose code has no name in backticks gives 1 and leaves `name`
    // empty, while "| 14 | `E_PG_CHECK_CFG_FILE` |" gives 2. A blank in the sscanf format also
    // matches no blank at all, so the rfind test insists that the line really starts with "| ".
    if (std::sscanf(line.c_str(), "| %u | `%63[A-Z0-9_]` |", &code, name) >= 1 &&
        line.rfind("| ", 0) == 0) {
      // emplace keeps the first row of a code and reports false for a second one, which fails the
      // test that is running.
      EXPECT_TRUE(rows.emplace(code, name).second) << "twice in the README: " << code;
    }
  }
  return rows;
}

// The name a code's result text carries ("Error (E_PG_X): ..."), or its own for 0 and 255.
std::string NameInText(uint32_t code) {
  // These two texts carry no name in parentheses, so the search below would find nothing in them.
  if (code == PG_SUCCESS) {
    return "PG_SUCCESS";
  }
  if (code == PG_FAILED) {
    return "PG_FAILED";
  }
  // The code must have a text, since a std::string cannot be built from null; the caller skips
  // codes without one first.
  const std::string text = PgResultText(code, false);
  const size_t open = text.find('(');
  // For "Error (E_PG_X): ..." the parentheses are at 6 and 13, so 13 - 6 - 1 = 6 characters are
  // taken from position 7.
  return text.substr(open + 1, text.find(')') - open - 1);
}

// Scripts read the README's table: every code with a result text is there with its name, and
// the codes without one that the tool gives are there too.
TEST(ReadmeExitCodes, ListEveryCodeWithItsName) {
  const std::map<uint32_t, std::string> readme = ReadmeCodes();
  for (uint32_t code = 0; code < 256; ++code) {
    if (PgResultText(code, false) == nullptr) {
      continue;
    }
    const auto row = readme.find(code);
    // ASSERT rather than EXPECT, because the next line dereferences the iterator.
    ASSERT_NE(row, readme.end()) << "missing from the README: " << code;
    EXPECT_EQ(row->second, NameInText(code)) << code;
  }
  for (uint32_t code : {29u, 30u, 44u, 46u, 47u, 115u, 160u, 176u, 177u, 178u}) {
    const auto row = readme.find(code);
    ASSERT_NE(row, readme.end()) << "missing from the README: " << code;
    // An empty name means the row exists but shows no name in backticks after the code.
    EXPECT_EQ(row->second, "") << code;
  }
}

}  // namespace KV_UNITY_ID
