/*
 * Runs the parameter check on an emulated chip after the options and the profile are in place, and
 * keeps the console text and the log. The table test covers test state, option support and node ID
 * files; the second test shows that a refused chip never reaches the profile adjustment.
 */
#include "patch/adapter/pg_para_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/adapter/chip_profile.h"
#include "patch/base/result_codes.h"
#include "tests/support/job_run.h"

namespace KV_UNITY_ID {

// Both outputs are kept, since a message has to appear in each of them.
struct Outcome {
  uint32_t result;
  std::string console;
  std::string log;
};

// The check on adapter 0 of a station with `spec`, after the options and the chip profile.
Outcome CheckParameters(const char* spec, std::vector<std::string> options,
                        uint16_t* efuseSkipByte = nullptr) {
  JobRun run({spec});
  if (!run.Prepare(std::move(options))) {
    // The failure is recorded here because the empty Outcome has result 0, which a caller could
    // take for a passed check. A fatal assertion is not possible in a function that returns a
    // value.
    ADD_FAILURE() << spec;
    return {};
  }
  IoRequest* context = run.context();
  // The capture also covers the profile setup, so callers search the text for a message instead of
  // comparing all of it.
  StdoutCapture console;
  EXPECT_EQ(SetupChipProfile(context, &context->Adapters[0]), 0u) << spec;
  const uint32_t result = PgParaCheck(context, &context->Adapters[0]);
  // Copied out now, because the context belongs to the run, which ends with this function.
  if (efuseSkipByte != nullptr) {
    *efuseSkipByte = context->Efuse.EfuseSkipByte;
  }
  return {result, console.Text(), run.Log()};
}

TEST(PgParaCheck, ChipAndOptionChecks) {
  struct Case {
    const char* name;
    const char* spec;
    std::vector<std::string> options;
    uint32_t result;
    const char* text;  // shown on the console and in the log
  };
  // The option rows work in pairs: KVL3330vC supports /wreffss but not /wreffhs, and KVL3330vA the
  // other way round. A null text leaves only the result and the trace lines to check.
  const Case cases[] = {
      {"tested chip", "chip=KVL3330vC", {"/efuse"}, 0, nullptr},
      {"engineering sample",
       "chip=KVL3330vC,tested=es",
       {"/efuse"},
       0,
       " - Engineering sample !!!\n"},
      {"untested chip",
       "chip=KVL3330vC,tested=foreign",
       {"/efuse"},
       E_PG_CHIP_NOT_TESTED,
       "Default Efuse Format Mismatch... !!!\n"},
      {"untested chip in test mode",
       "chip=KVL3330vC,tested=foreign",
       {"/efuse", "/testmode"},
       0,
       " --- Test Mode ---\n"},
      {"new chip is test mode",
       "chip=KVL3330vC,tested=foreign",
       {"/efuse", "/newchip"},
       0,
       " --- Test Mode ---\n"},
      {"/wreffss without support",
       "chip=KVL3330vA",
       {"/efuse", "/wreffss"},
       E_PG_COMMAND_INVALID,
       "This Ethernet Controller Dose Not Support Command /wreffss\n"},
      {"/wreffss with support", "chip=KVL3330vC", {"/efuse", "/wreffss"}, 0, nullptr},
      {"/wreepfss without support",
       "chip=KVL3330vA",
       {"/efuse", "/wreepfss"},
       E_PG_COMMAND_INVALID,
       "This Ethernet Controller Dose Not Support Command /wreepfss\n"},
      {"/wreffhs without support",
       "chip=KVL3330vC",
       {"/efuse", "/wreffhs"},
       E_PG_COMMAND_INVALID,
       "This Ethernet Controller Dose Not Support Command /wreffhs\n"},
      {"/wreffhs with support", "chip=KVL3330vA", {"/efuse", "/wreffhs"}, 0, nullptr},
      // The chip's map and text files are not in the folder the check runs in.
      {"node ID from a missing map file",
       "chip=KVL3330vC",
       {"/efuse", "/mapmac"},
       E_PG_FILE_OPEN_ERROR,
       "Write NodeId From Map File Fail !!!\n"},
      {"node ID from a missing text file",
       "chip=KVL3330vC",
       {"/efuse", "/fmac"},
       E_PG_FILE_OPEN_ERROR,
       "Write NodeId From File Fail !!!\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = CheckParameters(c.spec, c.options);
    EXPECT_EQ(outcome.result, c.result) << c.name;
    if (c.text != nullptr) {
      EXPECT_NE(outcome.console.find(c.text), std::string::npos) << c.name << outcome.console;
      EXPECT_NE(outcome.log.find(c.text), std::string::npos) << c.name;
    }
    // Both trace lines are expected in every row, so the closing one has to be written on the
    // early returns too.
    EXPECT_NE(outcome.log.find("#0 PgParaCheck ====>\n"), std::string::npos) << c.name;
    EXPECT_NE(outcome.log.find("#0 <==== PgParaCheck\n"), std::string::npos) << c.name;
  }
}

// The last profile adjustment runs only for chips that passed.
TEST(PgParaCheck, AdjustsTheProfileOfAPassedChip) {
  uint16_t skip = 0;
  EXPECT_EQ(CheckParameters("chip=KVL3330BvA", {"/efuse"}, &skip).result, 0u);
  // The 48 comes from ModifyHwParaByChip: the same chip keeps 0 below, where the check ends before
  // that call.
  EXPECT_EQ(skip, 48);
  EXPECT_EQ(CheckParameters("chip=KVL3330BvA,tested=foreign", {"/efuse"}, &skip).result,
            uint32_t{E_PG_CHIP_NOT_TESTED});
  // Read from the second run, which replaced the 48.
  EXPECT_EQ(skip, 0);
}

}  // namespace KV_UNITY_ID
