/*
 * Checks the host profile code from the parser up to the full lookup. The parser tests work on
 * literal text, with a table of malformed inputs that must be refused with a matching message. The
 * load and lookup tests build their stations in a temporary directory and pass the directory or a
 * hand-made environment, so neither $KVL_SIM nor the directory the tests run in affects the
 * outcome.
 */
#include "platform/host_profile.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace platform {
namespace KV_UNITY_ID {

// Each value in the text differs from its default, so a key that was not read would show up below.
TEST(HostProfileParse, FullProfileSetsEveryField) {
  HostProfile p;
  std::string problem;
  ASSERT_TRUE(ParseHostProfile(R"({
    "os_version": "6.1", "os_query_fails": true, "windows64": false,
    "power": { "query_fails": true, "ac_line": 0, "battery_percent": 42 },
    "registry": "reg/store.reg", "windows_dir": "C/Windows" })",
                               p, problem))
      << problem;
  EXPECT_EQ(p.osMajor, 6u);
  EXPECT_EQ(p.osMinor, 1u);
  EXPECT_TRUE(p.osQueryFails);
  EXPECT_FALSE(p.windows64);
  EXPECT_TRUE(p.power.queryFails);
  EXPECT_EQ(p.power.acLine, 0);
  EXPECT_EQ(p.power.batteryPercent, 42);
  EXPECT_EQ(p.registry, "reg/store.reg");
  EXPECT_EQ(p.windowsDir, "C/Windows");
}

TEST(HostProfileParse, MissingKeysTakeTheDefaults) {
  HostProfile p;
  std::string problem;
  // 255 lies outside 0 to 100 but is allowed as "unknown", and "future_key" shows that unknown
  // keys are passed over. The other power keys keep their defaults even though the object is
  // present.
  ASSERT_TRUE(
      ParseHostProfile(R"({ "power": { "battery_percent": 255 }, "future_key": 7 })", p, problem))
      << problem;
  EXPECT_EQ(p.osMajor, 10u);
  EXPECT_EQ(p.osMinor, 0u);
  EXPECT_FALSE(p.osQueryFails);
  EXPECT_TRUE(p.windows64);
  EXPECT_FALSE(p.power.queryFails);
  EXPECT_EQ(p.power.acLine, 1);
  EXPECT_EQ(p.power.batteryPercent, 255);
  EXPECT_EQ(p.registry, "registry.reg");
  EXPECT_EQ(p.windowsDir, "windows");
}

struct MalformedCase {
  const char* name;
  const char* text;
  const char* problem;  // part of the expected description
};

// Tests and their parameter print under the case's name.
void PrintTo(const MalformedCase& c, std::ostream* out) {
  *out << c.name;
}

class HostProfileMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(HostProfileMalformed, IsRefusedWithTheProblemAndChangesNothing) {
  HostProfile p;
  p.osMajor = 5;  // a marker the refused parse must keep
  std::string problem;
  EXPECT_FALSE(ParseHostProfile(GetParam().text, p, problem));
  EXPECT_NE(problem.find(GetParam().problem), std::string::npos) << problem;
  EXPECT_EQ(p.osMajor, 5u);
  // The power cases fail inside the nested object, so this checks that nothing from there was
  // written back either.
  EXPECT_EQ(p.power.acLine, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostProfileMalformed,
    ::testing::Values(
        MalformedCase{"Empty", "", "not valid JSON"},
        MalformedCase{"TrailingComma", R"({"windows64": true,})", "not valid JSON"},
        MalformedCase{"PlaceOfTheError", "{\n  \"windows64\": true,\n}\n",
                      "not valid JSON (line 3, column 1)"},
        MalformedCase{"NumberOutOfRange", R"({"power": {"battery_percent": 1E400}})",
                      "not valid JSON (a number out of range)"},
        MalformedCase{"TopLevelList", "[1, 2]", "top level must be an object"},
        MalformedCase{"VersionNumber", R"({"os_version": 10})", "\"os_version\""},
        MalformedCase{"VersionWithoutMinor", R"({"os_version": "10"})", "\"major.minor\""},
        MalformedCase{"VersionNotDigits", R"({"os_version": "ten.0"})", "\"major.minor\""},
        MalformedCase{"VersionThreeParts", R"({"os_version": "10.0.1"})", "\"major.minor\""},
        MalformedCase{"VersionNegative", R"({"os_version": "-6.1"})", "\"major.minor\""},
        MalformedCase{"QueryFailsNotBool", R"({"os_query_fails": 1})", "\"os_query_fails\""},
        MalformedCase{"Windows64NotBool", R"({"windows64": "yes"})", "\"windows64\""},
        MalformedCase{"PowerNotObject", R"({"power": 1})", "\"power\" must be an object"},
        MalformedCase{"PowerQueryFailsNotBool", R"({"power": {"query_fails": "no"}})",
                      "power.query_fails"},
        MalformedCase{"AcLineTwo", R"({"power": {"ac_line": 2}})", "\"power.ac_line\""},
        MalformedCase{"AcLineNegative", R"({"power": {"ac_line": -1}})", "\"power.ac_line\""},
        MalformedCase{"AcLineFraction", R"({"power": {"ac_line": 1.0}})", "\"power.ac_line\""},
        MalformedCase{"BatteryAbove100", R"({"power": {"battery_percent": 101}})",
                      "\"power.battery_percent\""},
        MalformedCase{"Battery254", R"({"power": {"battery_percent": 254}})",
                      "\"power.battery_percent\""},
        MalformedCase{"RegistryEmpty", R"({"registry": ""})", "\"registry\""},
        MalformedCase{"WindowsDirNumber", R"({"windows_dir": 3})", "\"windows_dir\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing host.json is no error: the source is still kStation, and only the profile falls back
// to the defaults.
TEST(HostProfileLoad, StationWithoutHostFileRunsOnTheDefaultHost) {
  TempDir dir;
  const HostLookup host = LoadHostProfile(dir.path());
  EXPECT_EQ(host.source, HostSource::kStation);
  EXPECT_EQ(host.stationDir, dir.path());
  EXPECT_EQ(host.profile.osMajor, 10u);
  EXPECT_TRUE(host.profile.windows64);
}

TEST(HostProfileLoad, MalformedFileIsAnErrorThatNamesTheFileAndTheProblem) {
  TempDir dir;
  // 7 is a valid unsigned number but not an allowed one, so the message comes from the check of
  // the value, and LoadHostProfile puts the file's path before it.
  const auto file = dir.Write("host.json", R"({"power": {"ac_line": 7}})");
  const HostLookup host = LoadHostProfile(dir.path());
  EXPECT_EQ(host.source, HostSource::kError);
  EXPECT_NE(host.error.find(file.string()), std::string::npos) << host.error;
  EXPECT_NE(host.error.find("\"power.ac_line\" must be 0, 1 or 255"), std::string::npos)
      << host.error;
}

TEST(HostProfileLoad, UnreadableFileIsAnError) {
  TempDir dir;
  // A folder does exist, so the shortcut for a missing file is not taken. Whether opening it fails
  // or its text comes out empty, the result is kError.
  std::filesystem::create_directories(dir.path() / "host.json");  // a folder, not a file
  const HostLookup host = LoadHostProfile(dir.path());
  EXPECT_EQ(host.source, HostSource::kError);
  EXPECT_NE(host.error.find("host.json"), std::string::npos) << host.error;
}

struct StationCase {
  const char* name;
  const char* kvlSim;  // nullptr: unset; "@" is replaced by the test directory
  bool makeSimBesideUs;
  bool makeNamedStation;
  const char* expected;  // path below the test directory, nullptr for none
};

// Tests and their parameter print under the case's name.
void PrintTo(const StationCase& c, std::ostream* out) {
  *out << c.name;
}

class StationLookup : public ::testing::TestWithParam<StationCase> {};

TEST_P(StationLookup, FindsTheStationDirectory) {
  const StationCase& c = GetParam();
  TempDir dir;
  if (c.makeSimBesideUs) {
    std::filesystem::create_directories(dir.path() / "sim");
  }
  if (c.makeNamedStation) {
    std::filesystem::create_directories(dir.path() / "stations/a");
  }
  HostEnvironment env;
  env.currentDir = dir.path();
  if (c.kvlSim != nullptr) {
    std::string sim = c.kvlSim;
    // The test directory is known only at run time, so "@/stations/a" becomes that directory
    // followed by "/stations/a".
    if (sim.starts_with("@")) {
      sim = dir.path().string() + sim.substr(1);
    }
    env.kvlSim = sim;
  }
  const auto found = FindStationDir(env);
  if (c.expected == nullptr) {
    // *found is evaluated only when the check fails, which is when there is a value to print.
    EXPECT_FALSE(found.has_value()) << *found;
  } else {
    ASSERT_TRUE(found.has_value());
    // equivalent compares the directories themselves, so another spelling of the same path still
    // matches.
    EXPECT_TRUE(std::filesystem::equivalent(*found, dir.path() / c.expected));
  }
}

// AbsoluteKvlSim creates both directories to show that $KVL_SIM is preferred to ./sim.
// RelativeKvlSim resolves against env.currentDir, not against the directory of the test process.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationLookup,
    ::testing::Values(StationCase{"SimBesideUs", nullptr, true, false, "sim"},
                      StationCase{"Nothing", nullptr, false, false, nullptr},
                      StationCase{"AbsoluteKvlSim", "@/stations/a", true, true, "stations/a"},
                      StationCase{"RelativeKvlSim", "stations/a", false, true, "stations/a"},
                      // $KVL_SIM wins even when it names no directory: no silent fallback to ./sim
                      StationCase{"KvlSimMissing", "@/stations/none", true, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// No sim directory is made and kvlSim stays unset, so the lookup ends before host.json is
// considered.
TEST(HostLookUp, WithoutStationAnswersFromLinux) {
  TempDir dir;
  HostEnvironment env;
  env.currentDir = dir.path();
  EXPECT_EQ(LookUpHost(env).source, HostSource::kLinux);
}

TEST(HostLookUp, ReadsTheHostProfileOfTheStation) {
  TempDir dir;
  // The station is found under the default name "sim". Version 5.1 and windows64 false both differ
  // from the defaults, so the checks below prove that the file was read.
  dir.Write("sim/host.json", R"({"os_version": "5.1", "windows64": false})");
  HostEnvironment env;
  env.currentDir = dir.path();
  const HostLookup host = LookUpHost(env);
  ASSERT_EQ(host.source, HostSource::kStation) << host.error;
  EXPECT_EQ(host.profile.osMajor, 5u);
  EXPECT_EQ(host.profile.osMinor, 1u);
  EXPECT_FALSE(host.profile.windows64);
}

}  // namespace KV_UNITY_ID
}  // namespace platform
