/*
 * Sets up a chip profile for each row, with one option or command applied first, and compares the
 * setup's result with the expected refusal or 0. Most refused rows have a close neighbour that
 * passes, differing in the chip or in the option, which pins down the limits of each rule. The
 * check is reached through the fixture's Setup, so the rows also cover its place in the profile
 * setup.
 */
#include "patch/adapter/cmd_support.h"

#include <gtest/gtest.h>

#include "patch/base/command_codes.h"
#include "patch/base/eeprom_table.h"
#include "patch/base/result_codes.h"
#include "tests/support/profile_test_support.h"

namespace KV_UNITY_ID {

void EepromTypeOption(IoRequest& context, EepromKind kind) {
  // Both fields are needed, because the rules ignore a type that is not marked as given.
  context.Eeprom.EepromType = kind;
  context.Eeprom.EepromTypeGiven = 1;
}

struct Case {
  const char* name;
  // These select the chip: IC code 3 in the 3320 family is refused the eFuse and EEPROM
  // comparison, while IC code 4 with the same product is allowed it.
  int32_t family, icCode, product;
  // Applied to the context before the setup, since the rules read the options while the profile is
  // being loaded.
  void (*options)(IoRequest&);
  uint32_t result;
};

const Case kCases[] = {
    {"/efcpeep on a KR1125A", FAMILY_3320, 3, 1,
     [](IoRequest& c) { c.Command = CMD_COMPARE_EFUSE_EEPROM; }, E_PG_COMMAND_INVALID},
    {"/effreep on a KR1125A", FAMILY_3320, 3, 2,
     [](IoRequest& c) {
       c.Command = CMD_WRITE;
       // Reaches the rule through the flag, with a command that would not be refused by itself.
       c.Flags.EfuseFromEeprom = 1;
     },
     E_PG_COMMAND_INVALID},
    {"/efcpeep on a KR1125B", FAMILY_3320, 4, 1,
     [](IoRequest& c) { c.Command = CMD_COMPARE_EFUSE_EEPROM; }, 0},
    {"/eepsize on a gigabit chip", FAMILY_3330, 7, 7,
     [](IoRequest& c) { EepromTypeOption(c, EEPROM_SIZE_GIVEN); }, E_PG_COMMAND_INVALID},
    {"/eepsize on a 10/100 chip", FAMILY_3320, 4, 1,
     [](IoRequest& c) { EepromTypeOption(c, EEPROM_SIZE_GIVEN); }, 0},
    {"eFuse target on a DASH chip", FAMILY_3480, 12, 26,
     [](IoRequest& c) { c.PgTarget = PG_TARGET_EFUSE; }, E_PG_COMMAND_INVALID},
    {"EEPROM target on a DASH chip", FAMILY_3480, 12, 26,
     [](IoRequest& c) { c.PgTarget = PG_TARGET_EEPROM; }, E_PG_COMMAND_INVALID},
    {"flash target on a DASH chip", FAMILY_3480, 12, 26,
     [](IoRequest& c) { c.PgTarget = PG_TARGET_FLASH; }, 0},
    {"/twsi on a chip without two-wire support", FAMILY_3330, 10, 16,
     [](IoRequest& c) { EepromTypeOption(c, EEPROM_TWSI); }, E_PG_COMMAND_INVALID},
    {"/twsi on a 3330vA", FAMILY_3330, 6, 7, [](IoRequest& c) { EepromTypeOption(c, EEPROM_TWSI); },
     0},
    {"/93c46 on a chip without two-wire support", FAMILY_3330, 11, 17,
     [](IoRequest& c) { EepromTypeOption(c, EEPROM_93C46); }, 0},
    {"/aplitn on a 3330vC", FAMILY_3330, 9, 12, [](IoRequest& c) { c.Flags.Aplitn = 1; }, 0},
    {"/aplitn on a 3330vB", FAMILY_3330, 8, 8, [](IoRequest& c) { c.Flags.Aplitn = 1; },
     E_PG_COMMAND_INVALID},
    {"/aplitn on a 3360 (features, no Lightning)", FAMILY_3360, 14, 27,
     [](IoRequest& c) { c.Flags.Aplitn = 1; }, E_PG_COMMAND_INVALID},
    {"plain eFuse write on a 3330BvB", FAMILY_3330, 11, 17,
     [](IoRequest& c) {
       // An ordinary job that matches no rule, so a refusal here would mean that some predicate is
       // too wide.
       c.Command = CMD_WRITE;
       c.PgTarget = PG_TARGET_EFUSE;
     },
     0},
};

class CmdSupportTest : public ProfileTest {};

TEST_F(CmdSupportTest, RefusesWhatTheChipCannotDo) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new context for each row keeps the options of one case from causing a refusal in the next.
    auto fresh = CreateIoRequest(log_);
    context_ = std::move(fresh);
    c.options(Context());
    EXPECT_EQ(Setup(Chip(c.family, c.icCode, c.product, 4)), c.result);
    // A refusal is decided before the chip is named or its files chosen.
    EXPECT_EQ(Console().empty(), c.result != 0);
  }
}

}  // namespace KV_UNITY_ID
