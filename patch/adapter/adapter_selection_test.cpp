/*
 * Checks the limit on the number given with /# and which adapters stay open for each combination
 * of /# and /all. The selection is compared both as a range and by its effect on the handles.
 */
#include "patch/adapter/adapter_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/base/result_codes.h"
#include "tests/support/station_run.h"

namespace KV_UNITY_ID {

// The count itself is already too large: with 2 adapters, 1 passes and 2 is refused. No adapters
// are needed, since the function looks only at the two numbers.
TEST(CheckNicIndex, SelectedNumberMustBeBelowTheCount) {
  struct Case {
    uint32_t selected;
    uint32_t count;
    uint32_t result;
  };
  const Case cases[] = {{0, 1, 0},
                        {1, 2, 0},
                        {2, 2, E_PG_INPUT_ARGS_ERROR},
                        {15, 16, 0},
                        {16, 16, E_PG_INPUT_ARGS_ERROR},
                        {0xFFFFFFFF, 3, E_PG_INPUT_ARGS_ERROR}};
  for (const Case& c : cases) {
    StationRun run({});
    run.context()->SelectedNic = c.selected;
    StdoutCapture console;
    EXPECT_EQ(CheckNicIndex(run.context(), c.count), c.result) << c.selected;
    const std::string expected =
        c.result == 0 ? "" : "Invalid NIC index (" + std::to_string(c.selected) + ")!\n\n";
    // A number that passes must print nothing at all.
    EXPECT_EQ(run.Log(), expected);
    EXPECT_EQ(console.Text(), expected);
  }
}

// A number given with /# wins over /all, as {2, 3} in the second case shows.
TEST(SelectAdapters, TheOthersAreLetGo) {
  struct Case {
    const char* name;
    uint32_t nicSelected;
    uint32_t selectedNic;
    uint32_t all;
    AdapterSelection selection;
  };
  const Case cases[] = {
      {"/# 1", 1, 1, 0, {1, 2}},
      {"/# 2 with /all", 1, 2, 1, {2, 3}},
      {"/all", 0, 0, 1, {0, 3}},
      {"neither", 0, 0, 0, {0, 1}},
  };
  for (const Case& c : cases) {
    StationRun run({"chip=KVL3330vA", "chip=KVL3360", "chip=KVL3320B"});
    ASSERT_EQ(run.Search(), 0u);
    run.context()->NicSelected = c.nicSelected;
    run.context()->SelectedNic = c.selectedNic;
    run.context()->Flags.All = c.all;
    const AdapterSelection selection = SelectAdapters(run.context());
    EXPECT_EQ(selection.first, c.selection.first) << c.name;
    EXPECT_EQ(selection.last, c.selection.last) << c.name;
    for (uint32_t i = 0; i < 3; ++i) {
      const bool selected = i >= c.selection.first && i < c.selection.last;
      EXPECT_EQ(run.adapter(i).HandleOpen, selected ? 1u : 0u) << c.name << " #" << i;
      EXPECT_EQ(run.adapter(i).DiagEnabled, selected ? 1u : 0u) << c.name << " #" << i;
    }
    EXPECT_EQ(run.station().open_handles(), c.selection.last - c.selection.first) << c.name;
    // Closing does not shorten the table, so the adapter numbers keep their meaning.
    EXPECT_EQ(run.context()->AdapterCount, 3) << c.name;
  }
}

}  // namespace KV_UNITY_ID
