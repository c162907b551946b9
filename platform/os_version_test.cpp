/*
 * Checks both host queries on one environment per case, with a profile written below "sim" or no
 * station at all. The version and the 64-bit answer are compared separately, since one can fail
 * while the other succeeds.
 */
#include "platform/os_version.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace platform {
namespace KV_UNITY_ID {

// When ok is false, major and minor are not compared; is64 is.
struct VersionCase {
  const char* name;
  const char* hostJson;  // nullptr: no station at all
  bool ok;
  std::uint32_t major;
  std::uint32_t minor;
  bool is64;
};

// Tests and their parameter print under the case's name.
void PrintTo(const VersionCase& c, std::ostream* out) {
  *out << c.name;
}

class HostVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(HostVersion, AnswersFromTheStationOrLinux) {
  const VersionCase& c = GetParam();
  TempDir dir;
  if (c.hostJson != nullptr) {
    dir.Write("sim/host.json", c.hostJson);
  }
  HostEnvironment env;
  env.currentDir = dir.path();
  const OsVersionQuery v = QueryOsVersion(env);
  ASSERT_EQ(v.ok, c.ok) << v.error;
  if (v.ok) {
    EXPECT_EQ(v.major, c.major);
    EXPECT_EQ(v.minor, c.minor);
  } else {
    EXPECT_FALSE(v.error.empty());
  }
  // Outside the branch on purpose: "QueryFails" expects true here although its version query
  // failed.
  EXPECT_EQ(QueryWindows64(env).is64, c.is64);
}

// The text "6.1" becomes major 6 and minor 1. An empty profile gives the same answers as no
// station, and "Windows2000" shows that windows64 stays true unless the profile says otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostVersion,
    ::testing::Values(VersionCase{"Linux", nullptr, true, 10, 0, true},
                      VersionCase{"StationDefaults", "{}", true, 10, 0, true},
                      VersionCase{"Windows7On32Bit", R"({"os_version": "6.1", "windows64": false})",
                                  true, 6, 1, false},
                      VersionCase{"Windows2000", R"({"os_version": "5.0"})", true, 5, 0, true},
                      VersionCase{"QueryFails", R"({"os_query_fails": true})", false, 0, 0, true},
                      // an unreadable profile gives no 64-bit answer
                      VersionCase{"Malformed", R"({"windows64": 1})", false, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A version without a minor part, "10", makes the whole profile unreadable, so the 64-bit query
// fails too although its own field is not the bad one.
TEST(HostVersion, MalformedProfileNamesTheFileInBothAnswers) {
  TempDir dir;
  const auto file = dir.Write("sim/host.json", R"({"os_version": "10"})");
  HostEnvironment env;
  env.currentDir = dir.path();
  EXPECT_NE(QueryOsVersion(env).error.find(file.string()), std::string::npos);
  EXPECT_NE(QueryWindows64(env).error.find(file.string()), std::string::npos);
}

}  // namespace KV_UNITY_ID
}  // namespace platform
