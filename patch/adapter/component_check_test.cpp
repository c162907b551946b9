/*
 * Prepares a job from command-line options on a simulated chip, loads the chip profile and then
 * runs the component check. The rows combine fitted and missing parts with targets that do or do
 * not need them. Besides the result, each row checks which detection flags were set and, through a
 * log line, whether the EEPROM search was started at all.
 */
#include "patch/adapter/component_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/adapter/chip_profile.h"
#include "patch/base/not_built.h"
#include "patch/base/result_codes.h"
#include "tests/support/job_run.h"

namespace KV_UNITY_ID {

// The EEPROM presence check probes the part; only a target that needs the missing part fails.
// A chip that can carry a flash but has none fitted answers all zero to the identification; a
// fitted part is identified and marked detected.
TEST(CheckComponent, FailsOnlyForTheComponentTheTargetNeeds) {
  struct Case {
    const char* name;
    const char* spec;
    std::vector<std::string> options;
    uint32_t result;
    // False when the search is never reached: either a needed flash has already failed, or the
    // profile gives the chip no EEPROM support.
    bool eepromLooked;
    // Separate from the result: an eFuse job without an EEPROM returns 0 and still leaves Present
    // at 0.
    bool eepromPresent;
    // Has a default because just one row, the one with a fitted flash, expects true.
    bool flashDetected = false;
  };
  const Case cases[] = {
      {"eFuse target, no EEPROM", "chip=KVL3330vC", {"/efuse"}, 0, true, false},
      {"eFuse target with an EEPROM", "chip=KVL3330vC,eeprom=93c46", {"/efuse"}, 0, true, true},
      {"EEPROM target, no EEPROM",
       "chip=KVL3330vA",
       {"/eeprom", "/twsi"},
       E_PG_EEPROM_NOT_SUPPORT,
       true,
       false},
      {"EEPROM target, 93Cxx named: taken unprobed",
       "chip=KVL3330vC",
       {"/eeprom", "/93c56"},
       0,
       true,
       true},
      {"EEPROM target, type named",
       "chip=KVL3360,eeprom=twsi256",
       {"/eeprom", "/twsi"},
       0,
       true,
       true},
      {"EEPROM target, 3330 type not named",
       "chip=KVL3330vC,eeprom=93c56",
       {"/eeprom"},
       E_PG_EEPROM_CONFIG,
       true,
       false},
      {"eFuse with the EEPROM patch, no EEPROM",
       "chip=KVL3330vC",
       {"/efuse", "/w", "/wreepfss"},
       E_PG_EEPROM_CONFIG,
       true,
       false},
      {"flash target, no flash fitted",
       "chip=KVL3330vC",
       {"/flash", "/info"},
       E_PG_FLASH_NOT_SUPPORT,
       false,
       false},
      {"flash target, flash fitted",
       "chip=KVL3330vC,flash=W25Q16CV/W25Q16JV",
       {"/flash", "/info"},
       0,
       true,
       false,
       true},
      {"flash target, chip without flash", "chip=KVL3320BPU", {"/flash", "/info"}, 0, true, false},
      {"EEPROM target, chip without EEPROM", "chip=KVL3320B,ic=3", {"/eeprom"}, 0, false, false},
  };
  for (const Case& c : cases) {
    JobRun run({c.spec});
    ASSERT_TRUE(run.Prepare(c.options)) << c.name;
    IoRequest* context = run.context();
    uint32_t profile = 0;
    uint32_t result = 0;
    {
      StdoutCapture console;
      // Must come first, because CheckComponent decides by HwSuppFlash and HwSuppEeprom whether to
      // search.
      profile = SetupChipProfile(context, &context->Adapters[0]);
      result = CheckComponent(context, &context->Adapters[0]);
    }
    // Tested outside the capture block; a failed profile would make the component result
    // meaningless.
    ASSERT_EQ(profile, 0u) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(context->Flash.FlashDetected, c.flashDetected ? 1 : 0) << c.name;
    // This trace line is the evidence of a search, since Present is 0 both after a failed search
    // and after none.
    EXPECT_EQ(run.Log().find("#0 CheckEepromExist ====>") != std::string::npos, c.eepromLooked)
        << c.name;
    EXPECT_EQ(context->Eeprom.Present, c.eepromPresent ? 1u : 0u) << c.name;
  }
}

}  // namespace KV_UNITY_ID
