#include "patch/adapter/component_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/adapter/chip_profile.h"
#include "patch/run/job_run.h"
#include "patch/run/not_built.h"
#include "patch/run/result_codes.h"

namespace {

// Until the EEPROM presence check is built it says so; only a target that needs the part fails.
// A chip that can carry a flash but has none fitted answers all zero to the identification; a
// fitted part is identified and marked detected.
TEST(CheckComponent, FailsOnlyForTheComponentTheTargetNeeds) {
  struct Case {
    const char* name;
    const char* spec;
    std::vector<std::string> options;
    uint32_t result;
    bool eepromLooked;
    bool flashDetected = false;
  };
  const Case cases[] = {
      {"eFuse target", "chip=KVL3330vC", {"/efuse"}, 0, true},
      {"EEPROM target", "chip=KVL3330vC", {"/eeprom"}, kNotBuiltResult, true},
      {"eFuse with the EEPROM patch",
       "chip=KVL3330vC",
       {"/efuse", "/w", "/wreepfss"},
       kNotBuiltResult,
       true},
      {"flash target, no flash fitted",
       "chip=KVL3330vC",
       {"/flash", "/info"},
       E_PG_FLASH_NOT_SUPPORT,
       false},
      {"flash target, flash fitted",
       "chip=KVL3330vC,flash=W25Q16CV/W25Q16JV",
       {"/flash", "/info"},
       0,
       true,
       true},
      {"flash target, chip without flash", "chip=KVL3320BPU", {"/flash", "/info"}, 0, true},
      {"EEPROM target, chip without EEPROM", "chip=KVL3320B,ic=3", {"/eeprom"}, 0, false},
  };
  for (const Case& c : cases) {
    JobRun run({c.spec});
    ASSERT_TRUE(run.Prepare(c.options)) << c.name;
    IoRequest* context = run.context();
    StdoutCapture console;
    ASSERT_EQ(SetupChipProfile(context, &context->Adapters[0]), 0u) << c.name;
    EXPECT_EQ(CheckComponent(context, &context->Adapters[0]), c.result) << c.name;
    const std::string text = console.Text();
    EXPECT_EQ(context->Flash.FlashDetected, c.flashDetected ? 1 : 0) << c.name;
    EXPECT_EQ(text.find("#0 EEPROM presence check is not built yet\n") != std::string::npos,
              c.eepromLooked)
        << c.name;
  }
}

}  // namespace
