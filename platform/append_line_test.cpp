#include "platform/append_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/whole_file.h"

namespace KV_UNITY_ID {

namespace fs = std::filesystem;

class AppendLine : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("kv-append-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Content(const fs::path& file) {
    std::string content;
    std::string error;
    EXPECT_EQ(platform::ReadWholeFile(file, content, error), platform::FileRead::kOk) << error;
    return content;
  }

  fs::path folder_;
};

// The file is made by the first line and kept: later lines go after the earlier ones, and a
// file that was there before keeps its content.
TEST_F(AppendLine, CreatesOnceAndAppendsAfterWhatIsThere) {
  const fs::path file = folder_ / "trace.jsonl";
  std::string error;
  ASSERT_TRUE(platform::AppendLineDurably(file, "{\"a\":1}\n", error)) << error;
  ASSERT_TRUE(platform::AppendLineDurably(file, "{\"b\":2}\n", error)) << error;
  EXPECT_EQ(Content(file), "{\"a\":1}\n{\"b\":2}\n");

  const fs::path old = folder_ / "old.jsonl";
  {
    std::string first;
    ASSERT_TRUE(platform::AppendLineDurably(old, "kept\n", first)) << first;
  }
  ASSERT_TRUE(platform::AppendLineDurably(old, "next\n", error)) << error;
  EXPECT_EQ(Content(old), "kept\nnext\n");
}

// Nothing can be appended to a folder or in a folder that does not exist; the message names
// the file.
TEST_F(AppendLine, FailureNamesTheFile) {
  const fs::path cases[] = {folder_, folder_ / "missing" / "trace.jsonl"};
  for (const fs::path& file : cases) {
    std::string error;
    EXPECT_FALSE(platform::AppendLineDurably(file, "x\n", error)) << file;
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  }
}

}  // namespace KV_UNITY_ID
