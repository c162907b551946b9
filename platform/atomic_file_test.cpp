/*
 * Checks on real files what a caller of ReplaceFileAtomically can observe: the new bytes, the
 * permission bits, the error text and the names left in the folder. The parameterised test covers
 * replaces that succeed; two single tests cover a missing folder and a write that hits a size
 * limit. Each test lists the folder afterwards, so a leftover temporary file fails it just as
 * wrong content does.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "platform/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace KV_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::FileSizeLimit;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

mode_t ModeOf(const fs::path& file) {
  // Zeroed first, so a failed stat yields mode 0, which no case expects.
  struct stat st {};
  ::stat(file.c_str(), &st);
  // Drops the file type bits: a regular file's 0100644 becomes 0644.
  return st.st_mode & 07777;
}

// Names of everything in the folder, to show that no temporary file is left behind.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  return names;
}

struct ModeCase {
  const char* name;
  bool exists;
  mode_t before;
  mode_t after;
};

// Tests and their parameter print under the case's name.
void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << c.name;
}

class AtomicReplace : public ::testing::TestWithParam<ModeCase> {};

TEST_P(AtomicReplace, WritesTheWholeContentAndKeepsThePermissions) {
  TempDir dir;
  const fs::path file = dir.path() / "store.reg";
  if (GetParam().exists) {
    // 41 old bytes against 10 new ones: writing over the old file without truncating it would
    // leave a tail that ReadAll shows.
    dir.Write("store.reg", "old text that is longer than the new one\n");
    ::chmod(file.c_str(), GetParam().before);
  }
  std::string error;
  ASSERT_TRUE(ReplaceFileAtomically(file, "new\r\ntext\n", error)) << error;
  EXPECT_EQ(ReadAll(file), "new\r\ntext\n");
  EXPECT_EQ(ModeOf(file), GetParam().after);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"store.reg"});
}

INSTANTIATE_TEST_SUITE_P(Cases, AtomicReplace,
                         ::testing::Values(ModeCase{"NewFile", false, 0, 0644},
                                           ModeCase{"PrivateFile", true, 0600, 0600},
                                           ModeCase{"SharedFile", true, 0664, 0664}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicReplaceFailure, MissingFolderIsReportedAndNothingIsCreated) {
  TempDir dir;
  const fs::path file = dir.path() / "gone" / "store.reg";
  std::string error;
  EXPECT_FALSE(ReplaceFileAtomically(file, "x", error));
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_TRUE(Entries(dir.path()).empty());
}

TEST(AtomicReplaceFailure, FullDiskKeepsTheOldFileWhole) {
  TempDir dir;
  const fs::path file = dir.Write("store.reg", "REGEDIT4\n");
  std::string error;
  bool ok = true;
  {
    // The 9 old bytes fit under the limit of 16 and the 64 new ones do not. The inner scope
    // destroys the limit before the checks run.
    FileSizeLimit limit(16);
    ok = ReplaceFileAtomically(file, std::string(64, 'x'), error);
  }
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("write failed"), std::string::npos) << error;
  EXPECT_EQ(ReadAll(file), "REGEDIT4\n");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"store.reg"});
}

}  // namespace KV_UNITY_ID
}  // namespace platform
