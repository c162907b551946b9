/*
 * Builds small power-supply trees and host profiles in a temporary folder and checks the status
 * derived from them. The first group calls the sysfs reader directly, with one table row per mix
 * of chargers and batteries, followed by its failure cases. The second goes through
 * QuerySystemPowerStatus to show which source is chosen: the station's profile, its error, or the
 * given tree. Line states are 0 for offline, 1 for online and 255 for unknown.
 */
#include "platform/power.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>

#include "tests/support/temp_dir.h"

namespace platform {
namespace KV_UNITY_ID {

// One entry of a power-supply class tree: its folder name and attribute files.
struct SupplyFixture {
  const char* name;
  // File name to content, without the line end. Leaving a key out leaves the file out.
  std::map<std::string, std::string> attributes;
};

SupplyFixture Mains(const char* online) {
  return {"AC", {{"type", "Mains"}, {"online", online}}};
}

// An empty capacity still writes the file, holding just a line end; the reader takes that as not
// reported.
SupplyFixture Battery(const char* name, const char* status, const char* capacity) {
  return {name,
          {{"type", "Battery"}, {"scope", "System"}, {"status", status}, {"capacity", capacity}}};
}

void WriteTree(const TempDir& dir, const std::vector<SupplyFixture>& supplies) {
  // Needed for an empty list, so that the case reads an empty class and not a missing one.
  std::filesystem::create_directories(dir.path() / "power_supply");
  for (const SupplyFixture& s : supplies) {
    std::filesystem::create_directories(dir.path() / "power_supply" / s.name);
    for (const auto& [file, value] : s.attributes) {
      // Ends each value with a newline as sysfs does, so the tests also cover its removal: "1\n"
      // has to compare equal to "1".
      dir.Write(std::filesystem::path("power_supply") / s.name / file, value + "\n");
    }
  }
}

struct SysfsCase {
  const char* name;
  std::vector<SupplyFixture> supplies;
  std::uint8_t acLine;
  std::uint8_t percent;
};

// Tests and their parameter print under the case's name.
void PrintTo(const SysfsCase& c, std::ostream* out) {
  *out << c.name;
}

class PowerFromSysfs : public ::testing::TestWithParam<SysfsCase> {};

// Asserts success first, since a failed query would leave 255 in both fields and could pass for an
// unknown percentage.
TEST_P(PowerFromSysfs, ReportsAsWindowsWould) {
  TempDir dir;
  WriteTree(dir, GetParam().supplies);
  const PowerQuery q = PowerStatusFromSysfs(dir.path() / "power_supply");
  ASSERT_TRUE(q.ok) << q.error;
  EXPECT_EQ(q.status.ACLineStatus, GetParam().acLine);
  EXPECT_EQ(q.status.BatteryLifePercent, GetParam().percent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PowerFromSysfs,
    ::testing::Values(
        SysfsCase{"NothingListedIsADesktopOnMains", {}, 1, 255},
        SysfsCase{
            "MainsOnlineWithBattery", {Mains("1"), Battery("BAT0", "Discharging", "40")}, 1, 40},
        SysfsCase{"MainsOfflineBatteryDischarging",
                  {Mains("0"), Battery("BAT0", "Discharging", "40")},
                  0,
                  40},
        SysfsCase{
            "BatteryDischargingWithoutMainsEntry", {Battery("BAT0", "Discharging", "15")}, 0, 15},
        SysfsCase{"BatteryChargingWithoutMainsEntry", {Battery("BAT0", "Charging", "10")}, 1, 10},
        SysfsCase{"BatteryFull", {Mains("0"), Battery("BAT0", "Full", "100")}, 1, 100},
        SysfsCase{"BatteryStateUnknownCountsAsBattery",
                  {Mains("0"), Battery("BAT0", "Unknown", "80")},
                  0,
                  80},
        SysfsCase{"OneOfTwoBatteriesDischarging",
                  {Battery("BAT0", "Full", "100"), Battery("BAT1", "Discharging", "20")},
                  0,
                  60},
        SysfsCase{"BatteryWithoutCapacity", {Battery("BAT0", "Discharging", "")}, 0, 255},
        SysfsCase{"UsbChargerOnline",
                  {{"ucsi-source-psy-1", {{"type", "USB"}, {"online", "1"}}},
                   Battery("BAT0", "Discharging", "30")},
                  1,
                  30},
        SysfsCase{"DesktopWithIdleUsbPortOnly",
                  {{"ucsi-source-psy-1", {{"type", "USB"}, {"online", "0"}}}},
                  1,
                  255},
        SysfsCase{"PeripheralBatteryDoesNotCount",
                  {{"hidpp_battery_0",
                    {{"type", "Battery"},
                     {"scope", "Device"},
                     {"status", "Discharging"},
                     {"capacity", "5"}}}},
                  1,
                  255}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the early return for a folder that does not exist, which has to give the same answer as
// an empty one.
TEST(PowerFromSysfs, MissingClassMeansNothingListed) {
  TempDir dir;
  const PowerQuery q = PowerStatusFromSysfs(dir.path() / "no_such_class");
  ASSERT_TRUE(q.ok) << q.error;
  EXPECT_EQ(q.status.ACLineStatus, 1);
  EXPECT_EQ(q.status.BatteryLifePercent, 255);
}

// The path exists, so the early return does not apply; opening it as a directory is what fails,
// and the error has to name it.
TEST(PowerFromSysfs, UnreadableClassFailsTheQuery) {
  TempDir dir;
  const auto notADir = dir.Write("power_supply", "not a folder");
  const PowerQuery q = PowerStatusFromSysfs(notADir);
  EXPECT_FALSE(q.ok);
  EXPECT_NE(q.error.find(notADir.string()), std::string::npos) << q.error;
}

// One entry without a type spoils the query even beside a good battery. Directory order is not
// fixed, so the battery may be read before or after it, and the outcome has to be the same.
TEST(PowerFromSysfs, EntryWithoutTypeFailsTheQuery) {
  TempDir dir;
  WriteTree(dir, {Battery("BAT0", "Discharging", "50"), {"odd", {{"online", "1"}}}});
  const PowerQuery q = PowerStatusFromSysfs(dir.path() / "power_supply");
  EXPECT_FALSE(q.ok);
  EXPECT_NE(q.error.find("odd"), std::string::npos) << q.error;
}

// For rows with ok false the line and percentage are placeholders that are not compared.
struct ProfileCase {
  const char* name;
  const char* hostJson;
  bool ok;
  std::uint8_t acLine;
  std::uint8_t percent;
};

// Tests and their parameter print under the case's name.
void PrintTo(const ProfileCase& c, std::ostream* out) {
  *out << c.name;
}

class PowerFromStation : public ::testing::TestWithParam<ProfileCase> {};

// The station's host profile replaces the Linux class, even when that says otherwise.
TEST_P(PowerFromStation, ReportsTheHostProfile) {
  TempDir dir;
  dir.Write("st/host.json", GetParam().hostJson);
  WriteTree(dir, {Mains("0"), Battery("BAT0", "Discharging", "3")});
  HostEnvironment env;
  env.currentDir = dir.path();
  // Names the station folder explicitly; the tests that leave this unset rely on a folder called
  // "sim".
  env.kvlSim = "st";
  env.powerSupplyRoot = dir.path() / "power_supply";
  const PowerQuery q = QuerySystemPowerStatus(env);
  ASSERT_EQ(q.ok, GetParam().ok) << q.error;
  if (q.ok) {
    EXPECT_EQ(q.status.ACLineStatus, GetParam().acLine);
    EXPECT_EQ(q.status.BatteryLifePercent, GetParam().percent);
  } else {
    EXPECT_FALSE(q.error.empty());
  }
}

// An empty profile means mains and a full battery. The value 255 is accepted in both fields and
// passed on as unknown, whereas 300 makes the profile unreadable and fails the query. "QueryFails"
// is a readable profile that asks for the failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, PowerFromStation,
    ::testing::Values(
        ProfileCase{"Defaults", "{}", true, 1, 100},
        ProfileCase{"Battery15", R"({"power": {"ac_line": 0, "battery_percent": 15}})", true, 0,
                    15},
        ProfileCase{"UnknownLine", R"({"power": {"ac_line": 255, "battery_percent": 255}})", true,
                    255, 255},
        ProfileCase{"QueryFails", R"({"power": {"query_fails": true}})", false, 0, 0},
        ProfileCase{"Malformed", R"({"power": {"battery_percent": 300}})", false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The text is not valid JSON, so the lookup itself fails and its message, with the file's path,
// has to arrive unchanged in meaning.
TEST(PowerQuery, MalformedHostProfileNamesTheFile) {
  TempDir dir;
  const auto file = dir.Write("sim/host.json", "{ power");
  HostEnvironment env;
  env.currentDir = dir.path();
  const PowerQuery q = QuerySystemPowerStatus(env);
  EXPECT_FALSE(q.ok);
  EXPECT_NE(q.error.find(file.string()), std::string::npos) << q.error;
}

// With no "sim" folder and no station named, the lookup answers Linux and the query reads
// powerSupplyRoot, here the test's own tree and not the machine's.
TEST(PowerQuery, WithoutStationReadsTheGivenClass) {
  TempDir dir;
  WriteTree(dir, {Mains("0"), Battery("BAT0", "Discharging", "9")});
  HostEnvironment env;
  env.currentDir = dir.path();
  env.powerSupplyRoot = dir.path() / "power_supply";
  const PowerQuery q = QuerySystemPowerStatus(env);
  ASSERT_TRUE(q.ok) << q.error;
  EXPECT_EQ(q.status.ACLineStatus, 0);
  EXPECT_EQ(q.status.BatteryLifePercent, 9);
}

}  // namespace KV_UNITY_ID
}  // namespace platform
