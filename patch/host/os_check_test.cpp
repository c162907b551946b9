/*
 * Feeds host profiles to the version and bitness queries and compares the answers, including those
 * for a failing query, an unreadable profile and a host without a station.
 */
#include "patch/host/os_check.h"

#include <gtest/gtest.h>

#include "tests/support/test_host.h"

namespace KV_UNITY_ID {

TEST(OsCheck, VersionTableAndSupport) {
  struct Case {
    const char* hostJson;
    bool supported;
    bool queryOk;
    uint32_t code;
  };
  // Support and code are separate answers: 5.3 is supported but has code 0, while 4.10 is
  // unsupported and still gets 7.
  const Case cases[] = {
      {R"({"os_version": "5.0"})", false, true, 1},  // Windows 2000
      {R"({"os_version": "5.1"})", true, true, 2},
      {R"({"os_version": "5.2"})", true, true, 3},
      {R"({"os_version": "5.3"})", true, true, 0},
      {R"({"os_version": "5.9"})", true, true, 0},
      {R"({"os_version": "6.0"})", true, true, 4},
      {R"({"os_version": "6.1"})", true, true, 5},
      {R"({"os_version": "6.2"})", true, true, 6},
      {R"({"os_version": "6.3"})", true, true, 6},
      {R"({"os_version": "10.0"})", true, true, 7},
      {R"({"os_version": "4.10"})", false, true, 7},
      {R"({"os_version": "10.0", "os_query_fails": true})", false, false, 0},
      {R"({"os_version": )", false, false, 0},  // an unreadable host profile
  };
  for (const Case& c : cases) {
    TestHost host(c.hostJson);
    EXPECT_EQ(IsOsSupported(host.env()), c.supported) << c.hostJson;
    // No row of the version table yields 99, so finding it afterwards proves that a failed query
    // did not write the code.
    uint32_t code = 99;
    EXPECT_EQ(GetOsVersionCode(code, host.env()), c.queryOk) << c.hostJson;
    EXPECT_EQ(code, c.queryOk ? c.code : 99u) << c.hostJson << ": a failed query leaves the code";
  }
}

TEST(OsCheck, LinuxWithoutStationStandsForACurrent64BitWindows) {
  TempDir empty;
  platform::HostEnvironment env;
  env.currentDir = empty.Path();  // no ./sim and no $KVL_SIM
  uint32_t code = 0;
  EXPECT_TRUE(IsOsSupported(env));
  EXPECT_TRUE(GetOsVersionCode(code, env));
  EXPECT_EQ(code, kOsVersionWin10);
  EXPECT_TRUE(IsWindows64(env));
}

TEST(OsCheck, BitnessFollowsTheHostProfile) {
  // The temporary host lives until the end of the full expression, so its files still exist while
  // the query runs.
  EXPECT_TRUE(IsWindows64(TestHost(R"({"windows64": true})").env()));
  EXPECT_FALSE(IsWindows64(TestHost(R"({"windows64": false})").env()));
}

}  // namespace KV_UNITY_ID
