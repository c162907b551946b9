#include "patch/adapter/component_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/adapter/chip_profile.h"
#include "patch/run/job_run.h"
#include "patch/run/not_built.h"

namespace {

// Until flash identification and the EEPROM presence check are built, each says so; only a
// target that needs the part fails.
TEST(CheckComponent, FailsOnlyForTheComponentTheTargetNeeds) {
  struct Case {
    const char* name;
    const char* spec;
    std::vector<std::string> options;
    uint32_t result;
    bool flashLooked;
    bool eepromLooked;
  };
  const Case cases[] = {
      {"eFuse target", "chip=KVL3330vC", {"/efuse"}, 0, true, true},
      {"EEPROM target", "chip=KVL3330vC", {"/eeprom"}, kNotBuiltResult, true, true},
      {"eFuse with the EEPROM patch",
       "chip=KVL3330vC",
       {"/efuse", "/w", "/wreepfss"},
       kNotBuiltResult,
       true,
       true},
      {"flash target", "chip=KVL3330vC", {"/flash", "/info"}, kNotBuiltResult, true, false},
      {"flash target, chip without flash", "chip=KVL3320BPU", {"/flash", "/info"}, 0, false, true},
      {"EEPROM target, chip without EEPROM", "chip=KVL3320B,ic=3", {"/eeprom"}, 0, true, false},
  };
  for (const Case& c : cases) {
    JobRun run({c.spec});
    ASSERT_TRUE(run.Prepare(c.options)) << c.name;
    IoRequest* context = run.context();
    StdoutCapture console;
    ASSERT_EQ(SetupChipProfile(context, &context->Adapters[0]), 0u) << c.name;
    EXPECT_EQ(CheckComponent(context, &context->Adapters[0]), c.result) << c.name;
    const std::string text = console.Text();
    EXPECT_EQ(text.find("#0 Flash identification is not built yet\n") != std::string::npos,
              c.flashLooked)
        << c.name;
    EXPECT_EQ(text.find("#0 EEPROM presence check is not built yet\n") != std::string::npos,
              c.eepromLooked)
        << c.name;
  }
}

}  // namespace
