/*
 * Runs the replace and the whole-file reader on Windows against real files in a temporary folder.
 * The replace tests read the content back with Read or count the folder's files with Entries, so a
 * temporary file left behind shows up as a wrong count. One test looks at the file from inside the
 * replace through the two hooks, and a parameterised one blocks the replace with an open handle.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/whole_file.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace KV_UNITY_ID {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::string text;
  std::string error;
  // A failed read is recorded but does not stop the test; the caller goes on with whatever `text`
  // holds.
  EXPECT_EQ(ReadWholeFile(file, text, error), FileRead::kOk) << error;
  return text;
}

std::size_t Entries(const fs::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) {
    ++n;
  }
  return n;
}

TEST(ReplaceOnWindows, NewAndExistingFilesGetTheContent) {
  TempDir dir;
  const fs::path file = dir.Path() / "cfg.txt";
  std::string error;
  ASSERT_TRUE(ReplaceFileAtomically(file, "first\r\n", error)) << error;
  EXPECT_EQ(Read(file), "first\r\n");
  // The explicit length 7 keeps the zero byte; without it the string would end after "se".
  ASSERT_TRUE(ReplaceFileAtomically(file, std::string("se\0cond", 7), error)) << error;
  EXPECT_EQ(Read(file), std::string("se\0cond", 7));
  EXPECT_EQ(Entries(dir.Path()), 1u);
}

// The old file stays whole until the move; afterwards the new one is there.
const fs::path* g_watched = nullptr;
// The hook lambdas capture nothing, so they hand over what they read through these globals.
std::string g_beforeRename;
std::string g_afterRename;

TEST(ReplaceOnWindows, OldContentStaysUntilTheMove) {
  TempDir dir;
  const fs::path file = dir.Path() / "cfg.txt";
  dir.Write("cfg.txt", "old");
  // The hooks run inside the ReplaceFileWithHooks call below, while the local `file` this points
  // to still exists.
  g_watched = &file;
  ReplaceHooks hooks;
  hooks.beforeRename = [] { g_beforeRename = Read(*g_watched); };
  hooks.afterRename = [] { g_afterRename = Read(*g_watched); };
  std::string error;
  EXPECT_EQ(ReplaceFileWithHooks(file, "new", hooks, error), ReplaceOutcome::kDurable) << error;
  EXPECT_EQ(g_beforeRename, "old");
  EXPECT_EQ(g_afterRename, "new");
}

// A replace that cannot finish leaves the old file as it was and no temporary file behind.
// `arrange` returns a handle it keeps open during the replace (or INVALID_HANDLE_VALUE).
struct FailureCase {
  const char* name;
  HANDLE (*arrange)(const fs::path& file);
};

class ReplaceFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReplaceFailure, KeepsTheOldContent) {
  TempDir dir;
  const fs::path file = dir.Write("cfg.txt", "old content");
  const HANDLE held = GetParam().arrange(file);
  std::string error;
  EXPECT_FALSE(ReplaceFileAtomically(file, "new content", error));
  if (held != INVALID_HANDLE_VALUE) {
    ::CloseHandle(held);
  }
  EXPECT_NE(error.find("cfg.txt"), std::string::npos) << error;
  EXPECT_EQ(Read(file), "old content");
  EXPECT_EQ(Entries(dir.Path()), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFailure,
                         ::testing::Values(FailureCase{
                             "OpenElsewhereWithoutDeleteSharing",
                             [](const fs::path& file) {
                               // Shares reading but not deletion, so Windows refuses to move
                               // another file over this one while the handle is open. A replace by
                               // move thus fails at its last step, with the temporary file already
                               // written.
                               return ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                    nullptr);
                             }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceOnWindows, MissingFolderFailsWithoutAFile) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(ReplaceFileAtomically(dir.Path() / "missing" / "cfg.txt", "x", error));
  // The word comes from the message for a failed Create, so the replace stopped before writing
  // anything.
  EXPECT_NE(error.find("temporary"), std::string::npos) << error;
  EXPECT_EQ(Entries(dir.Path()), 0u);
}

TEST(WholeFileOnWindows, MissingAndFolderAreToldApart) {
  TempDir dir;
  std::string text;
  std::string error;
  EXPECT_EQ(ReadWholeFile(dir.Path() / "none.txt", text, error), FileRead::kNotFound);
  // A missing folder on the way counts as not found, just like a missing file.
  EXPECT_EQ(ReadWholeFile(dir.Path() / "no" / "none.txt", text, error), FileRead::kNotFound);
  EXPECT_EQ(ReadWholeFile(dir.Path(), text, error), FileRead::kUnreadable);
  EXPECT_NE(error.find(dir.Path().string()), std::string::npos) << error;
}

}  // namespace KV_UNITY_ID
}  // namespace platform
