/*
 * Checks the exact bytes of the result record and the output of PrintResult. The ResultRecord
 * fixture gives each test its own request context and temporary directory, so the records go to a
 * real file that is read back whole. PrintResult is tested without the fixture, with captured
 * standard output and a temporary log file.
 */
#include "patch/base/result_record.h"

#include <gtest/gtest.h>

#include <string>

#include "patch/base/result_codes.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

// Spelled out apart from the writer's own constant, so a change to the closing line there fails
// here.
const std::string kRecordEnd = "\n" + std::string(73, '*') + "\n\n";

class ResultRecord : public ::testing::Test {
 protected:
  void SetUp() override { context_ = CreateIoRequest(nullptr); }
  std::string Path() const { return (dir_.Path() / "patch.log").string(); }

  TempDir dir_;
  std::unique_ptr<IoRequest> context_;
};

TEST_F(ResultRecord, OneLinePerSelectedAdapter) {
  struct Case {
    int32_t adapterCount;
    uint32_t first;
    uint32_t last;
    std::string lines;
  };
  const Case cases[] = {
      {0, 0, 0, "\n#00 Result = 0x01"},  // no adapter found: index 0 alone
      {2, 0, 2, "\n#00 Result = 0x00\n#01 Result = 0x63"},
      {3, 1, 2, "\n#01 Result = 0x63"},
      {3, 2, 3, "\n#02 Result = 0xFF"},
  };
  for (const Case& c : cases) {
    context_->AdapterCount = c.adapterCount;
    // With no adapter the range is 0 to 0, yet slot 0 must still be written; the value 1 shows
    // that it was really read.
    context_->Results[0] = c.adapterCount == 0 ? 1 : 0;
    context_->Results[1] = 0x63;
    context_->Results[2] = 0xFF;
    // The writer appends, so the record of the previous case has to go first.
    std::remove(Path().c_str());
    ASSERT_TRUE(
        WriteResultRecord(context_.get(), context_->Results, c.first, c.last, Path().c_str()));
    EXPECT_EQ(ReadWholeFile(Path()), c.lines + kRecordEnd) << c.first << "-" << c.last;
  }
}

TEST_F(ResultRecord, AppendsToWhatTheLogHolds) {
  dir_.Write("patch.log", "Windows PG Success\n");
  context_->AdapterCount = 1;
  ASSERT_TRUE(WriteResultRecord(context_.get(), context_->Results, 0, 1, Path().c_str()));
  // The first newline ends the line already in the log and the second begins the record, which
  // leaves no blank line missing or added.
  EXPECT_EQ(ReadWholeFile(Path()), "Windows PG Success\n\n#00 Result = 0x00" + kRecordEnd);
}

TEST_F(ResultRecord, NeverReadsPastTheResultSlots) {
  context_->AdapterCount = 1;
  context_->Results[kAdapterSlots - 1] = 7;
  // Slot 0x7F is the last, so the end of the range is cut back from kAdapterSlots + 5 and a single
  // line comes out. The adapter count of 1 only selects the range branch; it does not limit the
  // indexes.
  ASSERT_TRUE(WriteResultRecord(context_.get(), context_->Results, kAdapterSlots - 1,
                                kAdapterSlots + 5, Path().c_str()));
  EXPECT_EQ(ReadWholeFile(Path()), "\n#7F Result = 0x07" + kRecordEnd);
}

TEST_F(ResultRecord, UnopenableLogWritesNothing) {
  // Append mode creates a missing file but not a missing directory, so the open fails.
  std::string path = (dir_.Path() / "missing-dir" / "patch.log").string();
  EXPECT_FALSE(WriteResultRecord(context_.get(), context_->Results, 0, 1, path.c_str()));
}

TEST(PrintResult, ConsoleAlwaysLogWhenGiven) {
  struct Case {
    uint32_t code;
    std::string console;
    std::string log;
  };
  const Case cases[] = {
      {PG_SUCCESS, "Windows PG Success\n", "Windows PG Success\n"},
      {E_PG_FILE_NOT_FOUND, "Error (E_PG_FILE_NOT_FOUND): File not found\n",
       "Error (E_PG_FILE_NOT_FOUND): File not found\n"},
      {E_PG_NIC_NOT_EXIST, "Error (E_PG_NIC_NOT_EXIST): Korvane NIC not exist\n",
       "Error (E_PG_NIC_NOT_EXIST): Korvane NIC not exist\n"},
      {E_PG_UEFI_GET_CARDS_FAIL, "Error (E_PG_UEFI_GET_CARDS_FAIL): Get cards fail\n",
       "Error (E_PG_UEFI_GET_CARDS_FAIL): Read cards fail\n"},
      {30, "", ""},
  };
  for (const Case& c : cases) {
    FILE* log = std::tmpfile();
    StdoutCapture console;
    PrintResult(c.code, log, "Korvane");
    // The second call has no log, so the console text is expected twice and the log text once.
    PrintResult(c.code, nullptr, "Korvane");
    EXPECT_EQ(console.Text(), c.console + c.console) << c.code;
    std::rewind(log);
    char logged[128] = {};
    // One byte is held back so that the zeroed buffer stays terminated for the comparison below.
    EXPECT_EQ(std::fread(logged, 1, sizeof logged - 1, log), c.log.size());
    EXPECT_EQ(std::string(logged), c.log) << c.code;
    std::fclose(log);
  }
}

}  // namespace KV_UNITY_ID
