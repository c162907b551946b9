// The helper that runs the programs of the end-to-end tests: under the sanitizer presets a
// report on a child's standard error fails the test, whatever exit code the test expects.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

ProcessOutcome Shell(const TempDir& dir, const std::string& script) {
  return RunProcess("/bin/sh", {"-c", script}, dir.Path(), {}, dir.Path() / "out.txt");
}

// A child that fails as the test expects, but with undefined behaviour on its way there.
TEST(RunProcess, UndefinedBehaviourOfAChildFailsTheTestThatExpectedItsFailure) {
  TempDir dir;
  ProcessOutcome outcome;
  EXPECT_NONFATAL_FAILURE(
      outcome = Shell(dir,
                      "echo 'run.cpp:12:7: runtime error: signed integer overflow' >&2; "
                      "exit 42"),
      "reported undefined behaviour");
  EXPECT_EQ(outcome.exitCode, 42);
}

TEST(RunProcess, AChildsOwnErrorMessagesAreNoReport) {
  TempDir dir;
  const ProcessOutcome outcome = Shell(dir, "echo 'the CFG file has an error: line 3' >&2; exit 5");
  EXPECT_EQ(outcome.exitCode, 5);
  EXPECT_EQ(outcome.errors, "the CFG file has an error: line 3\n");
}

}  // namespace KV_UNITY_ID
