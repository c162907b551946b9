/*
 * Looks up each code of a small table and compares the name returned, with 29 and 256 as numbers
 * that have none.
 */
#include "patch/trace/result_code_names.h"

#include <gtest/gtest.h>

#include <string>

#include "patch/base/result_codes.h"

namespace KV_UNITY_ID {

TEST(PgResultName, NamesCodesAndRefusesOtherNumbers) {
  const struct {
    uint32_t code;
    const char* name;
  } cases[] = {
      {PG_SUCCESS, "PG_SUCCESS"},
      {E_PG_ACTION_CONFLICT, "E_PG_ACTION_CONFLICT"},
      {E_PG_EFUSE_WRITE, "E_PG_EFUSE_WRITE"},
      {E_PG_EEPROM_LAN_CFG_ERROR, "E_PG_EEPROM_LAN_CFG_ERROR"},
      {E_PG_GUI_UNKNOWN_KEYWORD, "E_PG_GUI_UNKNOWN_KEYWORD"},
      {PG_FAILED, "PG_FAILED"},
      {29, "UNKNOWN"},
      {256, "UNKNOWN"},
  };
  for (const auto& c : cases) {
    // EXPECT_STREQ compares the characters, not the pointers; the code is printed because all rows
    // share this line.
    EXPECT_STREQ(PgResultName(c.code), c.name) << c.code;
  }
}

}  // namespace KV_UNITY_ID
