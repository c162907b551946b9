/*
 * Checks the lookup from result code to text, and the formatter that writes such a text with a
 * brand name into a caller's buffer. The bool argument picks the log wording instead of the
 * console one. Codes without a text give null from the lookup and false from the formatter.
 */
#include "patch/run/result_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PgResultText, CodesOfTheTableHaveTheirTexts) {
  struct Case {
    uint32_t code;
    const char* console;
    const char* log;
  };
  // Both wordings are listed because they can differ: E_PG_UEFI_GET_CARDS_FAIL says "Get cards
  // fail" on the console but "Read cards fail" in the log.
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
    // Filled beforehand so that a write by the refused call would show.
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
      // The first newline must be the last character: "Windows PG Success\n" has 19 characters and
      // its newline at index 18. A missing or earlier newline fails.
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
  // Used as a format, %s would read an argument nobody passed and %n would write through one.
  EXPECT_STREQ(buffer, "Error (E_PG_NIC_NOT_EXIST): %s%n NIC not exist\n");
}

}  // namespace
