#include "platform/append_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// Where a line lands after what the file holds: a line that would span two 4 KiB blocks starts
// the next one after blanks; blanks left by a writer killed before its line are followed
// directly; a file that ends inside a line gets a line end first and keeps that line as it is.
TEST_F(AppendLine, LinesStayInsideABlockAndNeverJoinACutLine) {
  const std::string record = "{\"a\":1}\n";
  const std::string short100(99, 'x');
  const std::string before4090 = std::string(4089, 'y') + "\n";
  const std::string longLine = std::string(5000, 'z') + "\n";
  struct Case {
    const char* name;
    std::string before;
    std::string line;
    std::string after;
  };
  const Case cases[] = {
      {"fits in the block", short100 + "\n", record, short100 + "\n" + record},
      {"would span two blocks", before4090, record, before4090 + std::string(6, ' ') + record},
      {"ends on the block's end", std::string(4095 - record.size(), 'y') + "\n", record,
       std::string(4095 - record.size(), 'y') + "\n" + record},
      {"longer than a block", before4090, longLine, before4090 + longLine},
      {"after blanks of a killed writer", short100 + "\n   ", record, short100 + "\n   " + record},
      {"only blanks", "  ", record, "  " + record},
      {"after a cut line", short100 + "\n{\"cut", record, short100 + "\n{\"cut\n" + record},
      {"a cut line spanning the block", before4090 + "{\"cut", record,
       before4090 + "{\"cut\n" + record},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder_ / "trace.jsonl";
    fs::remove(file);
    {
      std::ofstream out(file, std::ios::binary);
      out << c.before;
    }
    std::string error;
    ASSERT_TRUE(platform::AppendLineDurably(file, c.line, error)) << error;
    const std::string content = Content(file);
    EXPECT_EQ(content.size(), c.after.size());
    EXPECT_TRUE(content == c.after);
    if (c.line.size() <= 4096) {
      const size_t at = content.size() - c.line.size();
      EXPECT_EQ(at / 4096, (content.size() - 1) / 4096) << "the line spans two blocks";
    }
  }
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
