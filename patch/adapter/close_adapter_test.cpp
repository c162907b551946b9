/*
 * Runs CloseAdapter against a simulated station for combinations of the two state flags and a
 * handle that may already be closed. Each row checks the returned code, the log lines, the cleared
 * flags and the number of handles left open. A second call on the same adapter must then return 0,
 * even after a row that failed.
 */
#include "patch/adapter/close_adapter.h"

#include <gtest/gtest.h>

#include "diaglib/sim/testing/test_station.h"
#include "patch/base/result_codes.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/test_host.h"

namespace KV_UNITY_ID {

TEST(CloseAdapter, LeavesDiagnosticModeThenClosesEachOnce) {
  struct Case {
    const char* name;
    uint32_t diagEnabled;
    uint32_t handleOpen;
    bool handleGoneAlready;  // the library no longer knows the handle
    uint32_t result;
    const char* resultLines;  // with /log
  };
  const Case cases[] = {
      {"open in diagnostic mode", 1, 1, false, 0, ""},
      {"open, diagnostic mode off", 0, 1, false, 0, ""},
      {"nothing to close", 0, 0, true, 0, ""},
      {"both fail: the close is still tried", 1, 1, true, E_PG_API_CLOSE_ERROR,
       "Error (E_PG_API_DISABLE_DIAG): Disable API Diag fail\n"
       "Error (E_PG_API_CLOSE_ERROR): API Close fail\n"},
      {"only diagnostic mode to leave, and it fails", 1, 0, true, E_PG_API_DISABLE_DIAG,
       "Error (E_PG_API_DISABLE_DIAG): Disable API Diag fail\n"},
  };
  for (const Case& c : cases) {
    kvsim::testing::TestStation st({"chip=KVL3330vA"});
    Adapter adapter{};
    adapter.Device = kvsim::testing::OpenDevice(0);
    if (c.handleGoneAlready) {
      // The library reports success as nonzero. Closing the handle here makes the later library
      // calls fail while the adapter's flags still claim it is open.
      ASSERT_NE(API_Close(adapter.Device.Handle), 0u);
    }
    adapter.DiagEnabled = c.diagEnabled;
    adapter.HandleOpen = c.handleOpen;
    TestContext context;
    // Without this the failures would be returned but leave no result lines to compare.
    context->LogResult = 1;
    StdoutCapture console;
    EXPECT_EQ(CloseAdapter(context.get(), &adapter), c.result) << c.name;
    EXPECT_EQ(adapter.DiagEnabled, 0u) << c.name;
    EXPECT_EQ(adapter.HandleOpen, 0u) << c.name;
    EXPECT_EQ(context.Log(), c.resultLines) << c.name;
    // One open handle would remain only for a row with HandleOpen 0 and a live handle; the present
    // rows all expect 0.
    EXPECT_EQ(st.station().open_handles(), c.handleOpen == 0 && !c.handleGoneAlready ? 1u : 0u)
        << c.name;
    if (c.diagEnabled != 0 && !c.handleGoneAlready) {
      EXPECT_FALSE(st.adapter(0).diagnostic_mode()) << c.name;
    }
    // Closing again does nothing.
    EXPECT_EQ(CloseAdapter(context.get(), &adapter), 0u) << c.name;
  }
}

}  // namespace KV_UNITY_ID
