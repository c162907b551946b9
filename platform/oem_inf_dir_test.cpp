/*
 * Runs the package search and the Windows directory query against real files in a temporary
 * folder. The search cases build a tree below "windows", list it and compare the names relative to
 * that folder, so the expected values hold wherever the temporary folder lies. The directory cases
 * write a host profile below "sim" and let the query find it from the current directory alone.
 */
#include "platform/oem_inf_dir.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace platform {
namespace KV_UNITY_ID {

namespace fs = std::filesystem;

// Keeps the order of the list, so comparing the result also checks the sorting. The path
// arithmetic is on text only and does not look at the disk.
std::vector<std::string> RelativeNames(const OemInfList& list, const fs::path& base) {
  std::vector<std::string> names;
  for (const fs::path& file : list.files) {
    names.push_back(file.lexically_relative(base).string());
  }
  return names;
}

struct ListCase {
  const char* name;
  std::vector<std::string> files;    // written below the Windows directory
  std::vector<std::string> folders;  // created below the Windows directory
  std::vector<std::string> expected;
};

// Tests and their parameter print under the case's name.
void PrintTo(const ListCase& c, std::ostream* out) {
  *out << c.name;
}

class OemInfSearch : public ::testing::TestWithParam<ListCase> {};

TEST_P(OemInfSearch, FindsThePackagesInAStableOrder) {
  TempDir dir;
  const fs::path windows = dir.path() / "windows";
  // Made even when a case writes nothing, so "NoInfFolder" tests a missing INF folder and not a
  // missing Windows directory.
  fs::create_directories(windows);
  for (const std::string& file : GetParam().files) {
    dir.Write(fs::path("windows") / file, "[Version]\n");
  }
  // A folder may bear a package's name: INF/oem6.inf is created here as a directory and must not
  // be listed.
  for (const std::string& folder : GetParam().folders) {
    fs::create_directories(windows / folder);
  }
  const OemInfList list = ListOemInfFiles(windows);
  ASSERT_EQ(list.code, InfResult::kOk) << list.detail;
  EXPECT_EQ(RelativeNames(list, windows), GetParam().expected);
}

// Names sort character by character without regard to case, not by number: '.' comes before '1',
// so oem.inf precedes Oem1.Inf, and '1' before '2' puts OEM10.INF ahead of oem2.inf. In
// "InfFolderInAnyCase" the two spellings are separate folders whose packages end up in one list.
INSTANTIATE_TEST_SUITE_P(
    Cases, OemInfSearch,
    ::testing::Values(ListCase{"NamesInAnyCase",
                               {"INF/oem2.inf", "INF/OEM10.INF", "INF/Oem1.Inf", "INF/oem.inf"},
                               {},
                               {"INF/oem.inf", "INF/Oem1.Inf", "INF/OEM10.INF", "INF/oem2.inf"}},
                      ListCase{"OnlyOemInfFiles",
                               {"INF/oem1.inf", "INF/oem1.pnf", "INF/machine.inf", "INF/xoem2.inf",
                                "INF/oem3.inf.bak", "INF/sub/oem4.inf", "oem5.inf"},
                               {"INF/oem6.inf"},
                               {"INF/oem1.inf"}},
                      ListCase{"InfFolderInAnyCase",
                               {"inf/OEM7.INF", "Inf/oem3.inf"},
                               {},
                               {"Inf/oem3.inf", "inf/OEM7.INF"}},
                      ListCase{"NoInfFolder", {"system32/oem1.inf"}, {}, {}},
                      ListCase{"EmptyInfFolder", {}, {"INF"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing directory is an empty result and not an error, so a caller cannot tell it from a
// directory without packages.
TEST(OemInfSearchErrors, MissingWindowsDirectoryHoldsNoPackages) {
  TempDir dir;
  const OemInfList list = ListOemInfFiles(dir.path() / "windows");
  EXPECT_EQ(list.code, InfResult::kOk);
  EXPECT_TRUE(list.files.empty());
}

// A plain file where the directory should be does exist, so it counts as unreadable and not as
// missing; the detail has to contain its path.
TEST(OemInfSearchErrors, WindowsDirectoryThatIsAFileIsUnreadable) {
  TempDir dir;
  const fs::path windows = dir.Write("windows", "not a folder");
  const OemInfList list = ListOemInfFiles(windows);
  EXPECT_EQ(list.code, InfResult::kUnreadable);
  EXPECT_NE(list.detail.find(windows.string()), std::string::npos) << list.detail;
}

struct DirCase {
  const char* name;
  const char* hostJson;  // nullptr: no station
  const char* expected;  // below the station; nullptr: no Windows directory
};

// Tests and their parameter print under the case's name.
void PrintTo(const DirCase& c, std::ostream* out) {
  *out << c.name;
}

class WindowsDir : public ::testing::TestWithParam<DirCase> {};

TEST_P(WindowsDir, ComesFromTheHostProfile) {
  TempDir dir;
  // Without a profile no "sim" folder is made either, so the lookup finds no station.
  if (GetParam().hostJson != nullptr) {
    dir.Write("sim/host.json", GetParam().hostJson);
  }
  HostEnvironment env;
  env.currentDir = dir.path();
  const WindowsDirQuery q = QueryWindowsDir(env);
  // Stops the test on a mismatch, so the branches below can rely on q.ok agreeing with the case.
  ASSERT_EQ(q.ok, GetParam().expected != nullptr) << q.error;
  if (q.ok) {
    EXPECT_EQ(q.dir, dir.path() / "sim" / GetParam().expected);
  } else {
    EXPECT_FALSE(q.error.empty());
  }
}

// An empty JSON object is a valid profile and gives the default "windows". "C/Win" is two path
// components, so the result ends in sim/C/Win. The lone brace does not parse, and that has to give
// an error instead of the default.
INSTANTIATE_TEST_SUITE_P(Cases, WindowsDir,
                         ::testing::Values(DirCase{"NoStation", nullptr, nullptr},
                                           DirCase{"Default", "{}", "windows"},
                                           DirCase{"Named", R"({"windows_dir": "C/Win"})", "C/Win"},
                                           DirCase{"BrokenProfile", "{", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
}  // namespace platform
