// The Windows edition answers from the real host, whatever a station directory says.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/oem_inf_dir.h"
#include "platform/os_version.h"
#include "platform/power.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace KV_UNITY_ID {

// No station, and a station whose profile would make every query fail or answer otherwise.
struct StationCase {
  const char* name;
  const char* hostJson;  // nullptr: no station directory
};

class RealHost : public ::testing::TestWithParam<StationCase> {
 protected:
  // gtest runs this before each test of each case. currentDir is set even for the case without a
  // station, so the queries then look into an empty folder of the test's own and not into wherever
  // the test was started.
  void SetUp() override {
    env_.currentDir = dir_.Path();
    if (GetParam().hostJson != nullptr) {
      dir_.Write("sim/host.json", GetParam().hostJson);
      // Gives the station a Windows folder of its own, which WindowsDirectoryIsTheSystemOne needs
      // to tell apart from the real one.
      dir_.Write("sim/windows/INF/oem77.inf", "[Version]\n");
    }
  }
  TempDir dir_;
  HostEnvironment env_;
};

TEST_P(RealHost, VersionIsTheSystemOne) {
  const OsVersionQuery version = QueryOsVersion(env_);
  ASSERT_TRUE(version.ok) << version.error;
  OSVERSIONINFOEXW expected{};
  // RtlGetVersion needs the structure's size filled in before the call.
  expected.dwOSVersionInfoSize = sizeof expected;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  // ntdll.dll is loaded in every Windows process, so a module handle is enough and nothing has to
  // be freed.
  const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  ASSERT_NE(rtlGetVersion, nullptr);
  ASSERT_EQ(rtlGetVersion(&expected), 0);
  EXPECT_EQ(version.major, expected.dwMajorVersion);
  EXPECT_EQ(version.minor, expected.dwMinorVersion);
  // A station's "5.1" leaking through would fail here too.
  EXPECT_GE(version.major, 6u);
}

TEST_P(RealHost, SixtyFourBitBuildIsOnSixtyFourBitWindows) {
  const Windows64Query answer = QueryWindows64(env_);
  EXPECT_TRUE(answer.error.empty()) << answer.error;
  EXPECT_EQ(answer.is64, sizeof(void*) == 8);
  EXPECT_EQ(IsWindows64(), answer.is64);
}

TEST_P(RealHost, PowerStatusIsTheSystemOne) {
  const PowerQuery power = QuerySystemPowerStatus(env_);
  ASSERT_TRUE(power.ok) << power.error;
  SYSTEM_POWER_STATUS expected{};
  ASSERT_TRUE(::GetSystemPowerStatus(&expected));
  // Only the line state and the charge are compared; the remaining-time fields of the structure
  // are left out.
  EXPECT_EQ(power.status.ACLineStatus, expected.ACLineStatus);
  EXPECT_EQ(power.status.BatteryLifePercent, expected.BatteryLifePercent);
}

TEST_P(RealHost, WindowsDirectoryIsTheSystemOne) {
  const WindowsDirQuery dir = QueryWindowsDir(env_);
  ASSERT_TRUE(dir.ok) << dir.error;
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_directory(dir.dir / "system32", ec)) << dir.dir.string();
  // Compares the folders themselves and not their spelling. Without a station the second path does
  // not exist, and equivalent then returns false and sets ec instead of throwing.
  EXPECT_FALSE(std::filesystem::equivalent(dir.dir, dir_.Path() / "sim" / "windows", ec));
}

// The last case is JSON cut off after its first brace, so a query that parsed the station at all
// would meet an error.
INSTANTIATE_TEST_SUITE_P(
    Stations, RealHost,
    ::testing::Values(StationCase{"NoStation", nullptr},
                      StationCase{"StationSaysOtherwise",
                                  R"({"os_version": "5.1", "windows64": false,
                                      "power": {"ac_line": 0, "battery_percent": 3}})"},
                      StationCase{"StationSaysQueriesFail",
                                  R"({"os_query_fails": true, "power": {"query_fails": true}})"},
                      StationCase{"MalformedStation", "{"}),
    [](const auto& info) { return std::string(info.param.name); });

// Our INF reader over the real <windir>\INF: a package placed there is listed.
TEST(RealHostOemInfs, PackageInTheWindowsInfFolderIsListed) {
  // A default environment names no station, so this is the real Windows folder and the test needs
  // the right to write there.
  const WindowsDirQuery dir = QueryWindowsDir(HostEnvironment{});
  ASSERT_TRUE(dir.ok) << dir.error;
  const std::filesystem::path placed = dir.dir / "INF" / "oem9731.inf";
  std::filesystem::create_directories(placed.parent_path());
  TempDir scratch;
  // Overwriting lets the test run again over a file left by a run that was cut short.
  std::filesystem::copy_file(scratch.Write("oem.inf", "[Version]\n"), placed,
                             std::filesystem::copy_options::overwrite_existing);
  const OemInfList list = ListOemInfFiles(dir.dir);
  // Removed before the first assertion on the list, since a failing ASSERT returns at once and
  // would leave the package in the real folder.
  std::filesystem::remove(placed);
  ASSERT_EQ(list.code, InfResult::kOk) << list.detail;
  bool found = false;
  for (const std::filesystem::path& file : list.files) {
    found = found || file.filename() == "oem9731.inf";
  }
  EXPECT_TRUE(found);
}

}  // namespace KV_UNITY_ID
}  // namespace platform
