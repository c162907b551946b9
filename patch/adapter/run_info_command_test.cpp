/*
 * Calls RunInfoCommand with a new context for each row, captures standard output, and compares the
 * return code and the console text. The first test covers the help and commands that belong to
 * other handlers; the second runs the listing against a simulated station and also counts the
 * handles left open. The log goes to a temporary file, so it stays out of the captured text.
 */
#include "patch/adapter/run_info_command.h"

#include <gtest/gtest.h>

#include <string>

#include "diaglib/sim/testing/test_station.h"
#include "patch/base/brand.h"
#include "patch/base/command_codes.h"
#include "patch/base/debug_levels.h"
#include "patch/base/result_codes.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

struct Case {
  int32_t command;
  uint32_t logResult;
  uint32_t expected;
  const char* console;  // empty: nothing at all
};

TEST(RunInfoCommand, EachCommandGivesItsCodeAndNeverFalseSuccess) {
  // Commands handled elsewhere must return 0 and print nothing, whatever LogResult is.
  const Case cases[] = {
      {CMD_HELP, 0, E_PG_COMMAND_OTHER, "\nUsage:\n\n  patch64 [/h]"},
      {CMD_HELP, 1, E_PG_COMMAND_OTHER, "\nUsage:\n\n  patch64 [/h]"},
      {CMD_NONE, 1, 0, ""},
      {CMD_WRITE, 1, 0, ""},
      {CMD_READ, 0, 0, ""},
  };
  for (const Case& c : cases) {
    FILE* log = std::tmpfile();
    auto context = CreateIoRequest(log);
    SelectBrand(context.get(), "patch64");
    context->DbgMsgLevel |= DBG_INFO;
    context->Command = c.command;
    context->LogResult = c.logResult;
    StdoutCapture console;
    EXPECT_EQ(RunInfoCommand(context.get()), c.expected) << c.command;
    std::string text = console.Text();
    // Silence needs an exact comparison, because searching for an empty string succeeds in every
    // text.
    if (std::string(c.console).empty()) {
      EXPECT_EQ(text, "") << c.command;
    } else {
      EXPECT_NE(text.find(c.console), std::string::npos) << c.command << ": " << text;
    }
    // The help ends the run without a result line of its own.
    if (c.command == CMD_HELP) {
      EXPECT_EQ(text.find("Error ("), std::string::npos);
    }
    std::fclose(log);
  }
}

// The listing searches the station and ends the run with 5; the adapters found stay open for
// the run driver to close.
TEST(RunInfoCommand, ListingSearchesTheAdapters) {
  struct ListCase {
    std::initializer_list<std::string> station;
    uint32_t expected;
    const char* console;
    size_t openHandles;
  };
  // The text of the failing row comes from two places: the search prints the result line, then the
  // command adds its own sentence. The search's code must come back unchanged instead of
  // E_PG_COMMAND_OTHER.
  const ListCase cases[] = {
      {{"chip=KVL3330vA", "chip=KVL3360"},
       E_PG_COMMAND_OTHER,
       "#01 Korvane USB 10/100/1G/2.5G LAN",
       2},
      {{},
       E_PG_NIC_NOT_EXIST,
       "Error (E_PG_NIC_NOT_EXIST): Korvane NIC not exist\nSearch NIC Adapter Failed!!!\n",
       0},
  };
  for (const ListCase& c : cases) {
    // Declared before the context, the station outlives it, since locals are destroyed in reverse
    // order.
    kvsim::testing::TestStation station(c.station);
    FILE* log = std::tmpfile();
    auto context = CreateIoRequest(log);
    SelectBrand(context.get(), "patch64");
    context->DbgMsgLevel |= DBG_INFO;
    context->Command = CMD_LIST;
    context->LogResult = 1;
    context->MaxRegSizeRW = 4096;
    context->OsVersion = 7;
    StdoutCapture console;
    EXPECT_EQ(RunInfoCommand(context.get()), c.expected);
    EXPECT_NE(console.Text().find(c.console), std::string::npos) << console.Text();
    EXPECT_EQ(station.station().open_handles(), c.openHandles);
    std::fclose(log);
  }
}

}  // namespace KV_UNITY_ID
