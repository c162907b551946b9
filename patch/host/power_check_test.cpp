/*
 * Runs CheckPowerStatus against hosts whose power state comes from a short JSON text, so no real
 * power supply is involved. The first test covers the decision and its messages, the second what
 * shows at the default message level.
 */
#include "patch/host/power_check.h"

#include <gtest/gtest.h>

#include "patch/base/result_codes.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/test_host.h"

namespace KV_UNITY_ID {

TEST(PowerCheck, OnlyKnownMainsPowerOrTheBypassGoesOn) {
  struct Case {
    const char* hostJson;
    bool noCheckAc;
    uint32_t result;
    const char* message;
  };
  const Case cases[] = {
      {R"({"power": {"ac_line": 1, "battery_percent": 20}})", false, 0, "Power Status: AC Power\n"},
      // The battery level does not count, even when full.
      {R"({"power": {"ac_line": 0, "battery_percent": 100}})", false, E_PG_CHECK_AC_POWER,
       "Please Plug-In AC Power Cord!!!\n"},
      {R"({"power": {"ac_line": 255, "battery_percent": 255}})", false, E_PG_CHECK_AC_POWER,
       "Please Plug-In AC Power Cord!!!\n"},
      {R"({"power": {"ac_line": 0, "battery_percent": 100}})", true, 0,
       "Bypass Check Power Status!!!\n"},
      // A status that cannot be read does not stop the run.
      {R"({"power": {"query_fails": true}})", false, 0, "Power Status: Unknown\n"},
  };
  // Each row runs twice, without and with the result record, which makes ten runs. The return
  // value must be the same in both.
  for (const Case& c : cases) {
    for (uint32_t logResult : {0u, 1u}) {
      TestHost host(c.hostJson);
      TestContext context;
      // The status messages are information level, which the default mask leaves out.
      context->DbgMsgLevel |= DBG_INFO;
      context->Flags.NoCheckAc = c.noCheckAc ? 1 : 0;
      context->LogResult = logResult;
      StdoutCapture console;
      EXPECT_EQ(CheckPowerStatus(context.get(), host.env()), c.result) << c.hostJson;
      const std::string log = context.Log();
      // Position 0 means that the log must begin with the message; the console only has to contain
      // it.
      EXPECT_EQ(log.find(c.message), 0u) << c.hostJson << ": " << log;
      EXPECT_NE(console.Text().find(c.message), std::string::npos) << c.hostJson;
      // The refusal's result line comes with /log only.
      const bool resultLine = log.find("Error (E_PG_CHECK_AC_POWER)") != std::string::npos;
      // Both conditions are needed: a run that goes on prints no result line even with LogResult
      // set.
      EXPECT_EQ(resultLine, c.result != 0 && logResult != 0) << c.hostJson << ": " << log;
    }
  }
}

// Battery power with the default mask: the refusal still returns its code, and the result line is
// what tells the user why.
TEST(PowerCheck, MessagesAreInformationLevel) {
  TestHost host(R"({"power": {"ac_line": 0}})");
  TestContext context;
  context->LogResult = 1;
  StdoutCapture console;
  EXPECT_EQ(CheckPowerStatus(context.get(), host.env()), E_PG_CHECK_AC_POWER);
  // With the default mask only the result line shows.
  EXPECT_EQ(console.Text().find("Plug-In"), std::string::npos);
  EXPECT_NE(console.Text().find("Check AC power used"), std::string::npos);
}

}  // namespace KV_UNITY_ID
