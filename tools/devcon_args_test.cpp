/*
 * Checks the parts of the restart tool that touch no device and no station: reading the command
 * line, choosing between an emulated and a real restart, and the report text with its exit code.
 * The first two tests run a table of inputs through one function and compare the result. The
 * report test adds an ID wider than the column and the not-found report. Failures are labelled
 * with the input, because the cases of a table share the same check lines.
 */
#include "tools/devcon_args.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/devcon_report.h"
#include "tools/devcon_target.h"

namespace kvtools {
namespace KV_UNITY_ID {

// The accepted cases pin down the exact ID that is returned, the refused ones a telling part of
// the message. Quotes are taken off only as a pair: one at either end alone, or a single quote as
// the whole argument, is refused.
TEST(DevconArgs, ReadsOneInstanceIdOrSaysWhatIsWrong) {
  const std::string id = "USB\\VID_3A7E&PID_3330\\02CB5E000002";
  struct Case {
    std::vector<std::string> args;
    const char* id;     // nullptr: refused
    const char* error;  // part of the error when refused
  };
  const std::vector<Case> cases = {
      {{"restart", "@" + id}, id.c_str(), ""},
      // The console tool's "restart \"@%ws\"" when its quotes reach the tool.
      {{"restart", "\"@" + id + "\""}, id.c_str(), ""},
      {{"RESTART", "@" + id}, id.c_str(), ""},
      {{"restart", "@x"}, "x", ""},
      {{}, nullptr, "no command"},
      {{"remove", "@" + id}, nullptr, "unknown command \"remove\""},
      {{"@" + id}, nullptr, "unknown command"},
      {{"restart"}, nullptr, "needs the instance ID"},
      {{"restart", "@" + id, "@" + id}, nullptr, "one instance ID, got 2"},
      {{"restart", id}, nullptr, "expected \"@<instance id>\""},
      {{"restart", "\"" + id + "\""}, nullptr, "expected \"@<instance id>\""},
      {{"restart", "@"}, nullptr, "empty"},
      {{"restart", "\"@\""}, nullptr, "empty"},
      {{"restart", ""}, nullptr, "expected"},
      {{"restart", "\"@" + id}, nullptr, "unbalanced quote"},
      {{"restart", "@" + id + "\""}, nullptr, "unbalanced quote"},
      {{"restart", "\""}, nullptr, "unbalanced quote"},
  };
  for (const Case& c : cases) {
    // back() on an empty list is undefined, so the case without arguments gets its own label.
    const std::string what = c.args.empty() ? "(none)" : c.args.back();
    std::string error;
    const std::optional<std::string> got = ParseRestartArgs(c.args, &error);
    if (c.id != nullptr) {
      // ASSERT ends the test here, because the next line reads *got, which needs a value.
      ASSERT_TRUE(got.has_value()) << what << ": " << error;
      EXPECT_EQ(*got, c.id) << what;
    } else {
      EXPECT_FALSE(got.has_value()) << what << " gave " << got.value_or("");
      EXPECT_NE(error.find(c.error), std::string::npos) << what << ": " << error;
    }
  }
}

TEST(DevconTarget, EmulatedOnlyWhenAStationIsInUse) {
  struct Case {
    // nullopt stands for an unset variable and "" for one set to nothing; the cases expect the
    // same result for both.
    std::optional<std::string> kvl_sim;
    bool sim_folder_exists;
    bool emulated;
    const char* station_dir;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false, false, ""},
      {std::nullopt, true, true, "sim"},
      // An empty $KVL_SIM is no station name, as in the library.
      {"", false, false, ""},
      {"", true, true, "sim"},
      // A named station wins over ./sim, and is used even when it is missing: the restart then
      // fails on it instead of restarting a real device the operator did not mean.
      {"/st/a", true, true, "/st/a"},
      {"/st/missing", false, true, "/st/missing"},
  };
  for (const Case& c : cases) {
    const RestartTarget got = ChooseRestartTarget(c.kvl_sim, c.sim_folder_exists);
    const std::string what = c.kvl_sim.value_or("(unset)") + (c.sim_folder_exists ? ", ./sim" : "");
    EXPECT_EQ(got.emulated, c.emulated) << what;
    EXPECT_EQ(got.station_dir, c.station_dir) << what;
  }
}

TEST(DevconReport, PrintsAndExitsAsTheDeviceConsole) {
  const std::string id = "USB\\VID_3A7E&PID_3330\\02CB5E000002";
  // The ID has 34 characters, so 26 spaces fill the 60 columns. The subtraction is unsigned and
  // needs an ID of at most 60 characters.
  const std::string padded = id + std::string(60 - id.size(), ' ');
  struct Case {
    RestartOutcome outcome;
    int code;
    std::string text;
  };
  const std::vector<Case> cases = {
      {RestartOutcome::kRestarted, 0, padded + ": Restarted\n1 device(s) restarted.\n"},
      {RestartOutcome::kNeedsReboot, 1,
       padded +
           ": Requires reboot\nThe 1 device(s) are ready to be restarted. To restart the devices, "
           "reboot the system.\n"},
      {RestartOutcome::kFailed, 2, padded + ": Restart failed\nNo matching devices found.\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(ReportRestart(out, id, c.outcome), c.code) << c.text;
    EXPECT_EQ(out.str(), c.text);
  }
  // An ID longer than the column is not cut.
  const std::string long_id(70, 'A');
  // The column width is a minimum: 70 characters get no padding and the colon follows directly.
  std::ostringstream out;
  EXPECT_EQ(ReportRestart(out, long_id, RestartOutcome::kRestarted), 0);
  EXPECT_EQ(out.str(), long_id + ": Restarted\n1 device(s) restarted.\n");

  // With no device found there is no device line, only the closing line, and the code is 2 as
  // after a failed restart.
  std::ostringstream none;
  EXPECT_EQ(ReportNotFound(none), 2);
  EXPECT_EQ(none.str(), "No matching devices found.\n");
}

}  // namespace KV_UNITY_ID
}  // namespace kvtools
