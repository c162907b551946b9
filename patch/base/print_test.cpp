/*
 * Checks the print operations on both of their outputs: console text caught by a StdoutCapture and
 * log text read back from a temporary file. The fixture gives a test its own log and a context
 * built on it, so a test can change the level mask or drop the log file without touching the next
 * one. The cases cover level filtering, literal percent signs, cutting of long texts, whole lines
 * under parallel writes, and a memory dump that is parsed back into bytes and compared with the
 * context itself.
 */
#include "patch/base/print.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/log_text.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// A context whose log is a temporary file.
class PrintTest : public ::testing::Test {
 protected:
  // The log must be open before the context is built, because CreateIoRequest receives it.
  void SetUp() override {
    log_ = std::tmpfile();
    context_ = CreateIoRequest(log_);
  }
  void TearDown() override { std::fclose(log_); }

  std::string Log() { return LogText(log_); }

  FILE* log_ = nullptr;
  std::unique_ptr<IoRequest> context_;
};

// Each row goes through DbgPrint and LogPrint alike, so the two must agree on what is shown. A
// zero mask hides even DBG_ALWAYS, while a null context shows a level whatever the mask says.
TEST_F(PrintTest, LevelSharingABitWithTheMaskIsShown) {
  struct Case {
    uint32_t mask;
    uint32_t level;
    bool withContext;
    bool shown;
  };
  const Case cases[] = {
      {DBG_NOTICE, DBG_INFO, true, false},  {DBG_NOTICE | DBG_INFO, DBG_INFO, true, true},
      {DBG_NOTICE, DBG_NOTICE, true, true}, {DBG_NOTICE, DBG_ALWAYS, true, true},
      {0x01, DBG_ALWAYS, true, true},       {0, DBG_ALWAYS, true, false},
      {DBG_NOTICE, DBG_TRACE, false, true},  // no context: always shown
      {0, DBG_RESULT, false, true},
  };
  for (const Case& c : cases) {
    context_->DbgMsgLevel = c.mask;
    const IoRequest* context = c.withContext ? context_.get() : nullptr;
    StdoutCapture console;
    // The log keeps growing over the rows, so only its growth is checked: 10 bytes for a shown
    // "message 1\n", 0 for a hidden one.
    long before = std::ftell(log_);
    DbgPrint(context, c.level, "message %d\n", 1);
    LogPrint(context, c.level, log_, "message %d\n", 1);
    std::string expected = c.shown ? "message 1\n" : "";
    EXPECT_EQ(console.Text(), expected) << c.mask << " " << c.level;
    EXPECT_EQ(std::ftell(log_) - before, static_cast<long>(expected.size()))
        << c.mask << " " << c.level;
  }
}

TEST_F(PrintTest, LogWithoutFileLeavesTheConsoleCopyAlone) {
  StdoutCapture console;
  Report(context_.get(), DBG_NOTICE, 0, "first\n");
  LogPrint(context_.get(), DBG_NOTICE, nullptr, "lost\n");
  // From here Report has no log to write to, so "second" may reach the console only.
  context_->LogFile = nullptr;
  Report(context_.get(), DBG_NOTICE, kColorRed, "second\n");
  EXPECT_EQ(console.Text(), "first\nsecond\n");
  EXPECT_EQ(Log(), "first\n");
}

TEST_F(PrintTest, PercentInAnArgumentIsPrintedLiterally) {
  StdoutCapture console;
  // Used as a format a second time, this text would read arguments that were not passed, and its
  // %% would shrink to a single %.
  const char* argument = "100%d %s %n %%";
  Report(context_.get(), DBG_ALWAYS, 0, "value %s\n", argument);
  DbgPrintA(context_.get(), DBG_ALWAYS, "%s\n", argument);
  EXPECT_EQ(console.Text(), "value 100%d %s %n %%\n100%d %s %n %%\n");
  EXPECT_EQ(Log(), "value 100%d %s %n %%\n");
}

TEST_F(PrintTest, TaggedFormsWriteTheProgramTagFirst) {
  StdoutCapture console;
  DbgPrintTagged(context_.get(), DBG_NOTICE, "USB Cmd Error!!!\n");
  LogPrintTagged(context_.get(), DBG_NOTICE, log_, "PLA Copy Error!!!\n");
  LogPrintA(context_.get(), DBG_NOTICE, log_, "(%s)\n", "narrow");
  EXPECT_EQ(console.Text(), "KVUNicPG : USB Cmd Error!!!\n");
  EXPECT_EQ(Log(), "KVUNicPG : PLA Copy Error!!!\n(narrow)\n");
}

TEST_F(PrintTest, OverLongMessageIsCutAndKeepsItsLineEnd) {
  // 1536 characters, three times the buffer, so the cut falls inside the argument and the format's
  // own line end has to be put back.
  std::string longText(3 * kMessageChars, 'x');
  StdoutCapture console;
  Report(context_.get(), DBG_ALWAYS, kColorRed, "Can't open %s !!\n", longText.c_str());
  DbgPrintTagged(context_.get(), DBG_ALWAYS, "%s\n", longText.c_str());
  DbgPrint(context_.get(), DBG_ALWAYS, "next\n");
  std::istringstream lines(console.Text());
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  // Of 512 characters one is the terminating zero and one the line end that getline removes, which
  // leaves 510.
  EXPECT_EQ(line.size(), kMessageChars - 2);
  EXPECT_EQ(line.rfind("Can't open xxx", 0), 0u);
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line.size(), kMessageChars - 2);
  EXPECT_EQ(line.rfind(kProgramTag, 0), 0u);
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "next");
  // Only Report wrote to the log. Its line end is counted here, hence 511.
  EXPECT_EQ(Log().size(), kMessageChars - 1);
}

TEST(FormatWide, CutsAtItsBuffer) {
  char buffer[kWideBufferChars];
  std::string name(400, 'n');
  FormatWide(buffer, "-J -R -o %s.iso %s", name.c_str(), name.c_str());
  EXPECT_EQ(std::string(buffer).size(), kWideBufferChars - 1);
  // A short text in the same buffer must leave nothing of the long one visible.
  FormatWide(buffer, "-J -R -o %s.iso %s", "drv", "drv");
  EXPECT_STREQ(buffer, "-J -R -o drv.iso drv");
}

TEST_F(PrintTest, ParallelLogWritesKeepWholeLines) {
  constexpr int kThreads = 6;
  constexpr int kMessages = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, since the loop changes it while the threads run.
    threads.emplace_back([this, t] {
      // Each thread has its own copy of the context, as parallel jobs do; the log is shared.
      auto copy = std::make_unique<IoRequest>(*context_);
      std::string fill(150, static_cast<char>('a' + t));
      for (int m = 0; m < kMessages; ++m) {
        LogPrint(copy.get(), DBG_NOTICE, copy->LogFile, "#%d %s\n", t, fill.c_str());
      }
    });
  }
  // All writers must be done before the log is read back.
  for (std::thread& thread : threads) {
    thread.join();
  }
  std::istringstream lines(Log());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // "#", one digit and a space plus 150 fill characters make 153. The assertion also makes
    // reading line[1] valid.
    ASSERT_EQ(line.size(), 153u) << line;
    int t = line[1] - '0';
    std::string expected(153, static_cast<char>('a' + t));
    expected.replace(0, 3, {'#', line[1], ' '});
    EXPECT_TRUE(t >= 0 && t < kThreads) << line;
    EXPECT_EQ(line, expected);
  }
  EXPECT_EQ(count, kThreads * kMessages);
}

// Reads the bytes back from a dump's text.
std::vector<uint8_t> BytesOfDump(const std::string& text, size_t* lineCount) {
  std::vector<uint8_t> bytes;
  std::istringstream in(text);
  std::string line;
  *lineCount = 0;
  while (std::getline(in, line)) {
    // Blank lines count too, so a stray line end shows up in the line total.
    ++*lineCount;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
  }
  return bytes;
}

TEST_F(PrintTest, MemoryDumpShowsEveryByteOfTheContext) {
  // The context must not change between the dump and the memcmp below, which compares against the
  // live object.
  context_->DbgMsgLevel |= DBG_MEMDUMP;
  context_->Results[3] = 0x63;
  StdoutCapture console;
  PrintMemoryDump(context_.get());
  std::string text = console.Text();
  EXPECT_EQ(Log(), text);

  const std::string header = "PrintMemoryDump...\n";
  ASSERT_EQ(text.rfind(header, 0), 0u);
  size_t pointerEnd = text.find('\n', header.size());
  std::string pointerLine = text.substr(header.size(), pointerEnd - header.size());
  char expected[96];
  std::snprintf(expected, sizeof expected, "pKvIoRequest = 0x%016" PRIXPTR ", size = %zX",
                reinterpret_cast<uintptr_t>(context_.get()), sizeof(IoRequest));
  EXPECT_EQ(pointerLine, expected);

  std::string dump = text.substr(pointerEnd + 1);
  EXPECT_NE(dump.front(), '\n');  // no line end before the first byte
  // 16 bytes at three characters each fill 48, so the first line may not break earlier.
  EXPECT_EQ(dump.substr(0, 48).find('\n'), std::string::npos);
  size_t lines = 0;
  std::vector<uint8_t> bytes = BytesOfDump(dump, &lines);
  ASSERT_EQ(bytes.size(), sizeof(IoRequest));
  // Rounded up, so a partial last line counts: 33 bytes would need 3 lines.
  EXPECT_EQ(lines, (sizeof(IoRequest) + 15) / 16);
  EXPECT_EQ(std::memcmp(bytes.data(), context_.get(), bytes.size()), 0);
}

TEST_F(PrintTest, MemoryDumpNeedsItsLevel) {
  StdoutCapture console;
  PrintMemoryDump(context_.get());
  EXPECT_EQ(console.Text(), "");
  EXPECT_EQ(Log(), "");
}

}  // namespace KV_UNITY_ID
