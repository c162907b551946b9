/*
 * Checks the exit code rule with a table of cases. Each row gives a run result, four adapter
 * results and a selection, and the one parameterized test compares the returned code with the
 * expected one. The rows cover success, failures inside and outside the selection, a run result
 * that takes precedence, an empty selection and a range longer than the table.
 */
#include "patch/run/exit_code.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "patch/base/result_codes.h"

namespace KV_UNITY_ID {

struct ExitCase {
  const char* name;
  uint32_t runResult;
  std::array<int32_t, 4> results;
  uint32_t first;
  // Exclusive: first 1 and last 2 select adapter 1 alone, so a failure in slot 0 is ignored.
  uint32_t last;
  uint32_t expected;
};

// Tests and their parameter print under the case's name.
void PrintTo(const ExitCase& c, std::ostream* out) {
  *out << c.name;
}

class RunExitCodeCases : public ::testing::TestWithParam<ExitCase> {};

TEST_P(RunExitCodeCases, ScriptsSeeTheFirstFailure) {
  const ExitCase& c = GetParam();
  EXPECT_EQ(RunExitCode(c.runResult, c.results, c.first, c.last), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Runs, RunExitCodeCases, ::testing::Values(
    ExitCase{"EverySelectedAdapterSucceeded", 0, {0, 0, 0, 0}, 0, 3, 0},
    ExitCase{"OneAdapterRefused", 0, {E_PG_CHIP_NOT_TESTED, 0, 0, 0}, 0, 1, E_PG_CHIP_NOT_TESTED},
    ExitCase{"FirstFailingAdapterOfAll", 0, {0, E_PG_EFUSE_WRITE, PG_FAILED, 0}, 0, 3,
             E_PG_EFUSE_WRITE},
    ExitCase{"UnselectedAdapterDoesNotCount", 0, {PG_FAILED, 0, 0, 0}, 1, 2, 0},
    ExitCase{"SelectedAdapterBeyondTheFirst", 0, {0, 0, 0, E_PG_EEPROM_WRITE}, 3, 4,
             E_PG_EEPROM_WRITE},
    ExitCase{"RunResultWinsOverAdapters", E_PG_COMMAND_OTHER, {E_PG_COMMAND_OTHER, 0, 0, 0}, 0,
             1, E_PG_COMMAND_OTHER},
    ExitCase{"RunFailedBeforeAnyAdapter", E_PG_NIC_NOT_EXIST, {E_PG_NIC_NOT_EXIST, 0, 0, 0}, 0,
             0, E_PG_NIC_NOT_EXIST},
    ExitCase{"SelectionPastTheTableIsIgnored", 0, {0, 0, 0, 0}, 2, 9, 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace KV_UNITY_ID
