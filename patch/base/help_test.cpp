/*
 * Runs PrintHelp with a captured console, a temporary log file and a fake terminal, and compares
 * the output with golden files. The fake terminal records its calls in static members, which the
 * fixture clears before each test. The cases cover paging, the message mask and the inserted
 * names.
 */
#include "patch/base/help.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "patch/base/brand.h"
#include "patch/base/debug_levels.h"
#include "tests/support/log_text.h"
#include "tests/support/source_path.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

std::string Golden(const char* name) {
  std::string text = ReadWholeFile((SourceRoot() / "patch/base/testdata" / name).string());
  // An empty golden file would let a comparison with empty output pass, so it is reported here.
  EXPECT_FALSE(text.empty()) << name;
  return text;
}

// A terminal that answers at once and notes what happened and how much had been shown.
struct FakeTerminal {
  // The members are static because HelpTerminal takes plain function pointers, which cannot carry
  // an object.
  static inline StdoutCapture* console = nullptr;
  static inline std::vector<std::string> events;
  static inline std::vector<size_t> shownAtWait;

  static void Wait() {
    events.push_back("wait");
    // Notes how much text was out when the wait began, so a test can check what came just before
    // it.
    shownAtWait.push_back(console->Text().size());
  }
  static void Clear() { events.push_back("clear"); }

  static HelpTerminal Make(bool interactive) { return {interactive, Wait, Clear}; }
};

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::tmpfile();
    context_ = CreateIoRequest(log_);
    SelectBrand(context_.get(), "/opt/station/x64/patch64");
    // PrintHelp returns at once without this bit.
    context_->DbgMsgLevel |= DBG_INFO;
    FakeTerminal::events.clear();
    FakeTerminal::shownAtWait.clear();
  }
  void TearDown() override {
    FakeTerminal::console = nullptr;
    std::fclose(log_);
  }

  // Prints the help; returns the console text.
  std::string Print(bool interactive) {
    StdoutCapture console;
    FakeTerminal::console = &console;
    PrintHelp(context_.get(), FakeTerminal::Make(interactive));
    // The capture ends with this function, so the pointer to it must not stay behind.
    FakeTerminal::console = nullptr;
    return console.Text();
  }

  std::string Log() { return LogText(log_); }

  FILE* log_ = nullptr;
  std::unique_ptr<IoRequest> context_;
};

TEST_F(HelpTest, ConsoleAndLogTextsAreExact) {
  EXPECT_EQ(Print(false), Golden("help_console.txt"));
  EXPECT_EQ(Log(), Golden("help_log.txt"));
}

TEST_F(HelpTest, InteractiveConsoleWaitsAfterEachOfTheFirstFivePages) {
  std::string console = Print(true);
  EXPECT_EQ(console, Golden("help_console_paged.txt"));
  EXPECT_EQ(Log(), Golden("help_log.txt"));  // the log copy is never paged

  std::vector<std::string> expected;
  // Each page break waits first and clears afterwards, so five breaks give ten events in this
  // order.
  for (int page = 0; page < 5; ++page) {
    expected.insert(expected.end(), {"wait", "clear"});
  }
  EXPECT_EQ(FakeTerminal::events, expected);
  // Each wait comes right after its prompt, before the next page is shown.
  for (size_t shown : FakeTerminal::shownAtWait) {
    std::string before = console.substr(0, shown);
    EXPECT_TRUE(before.ends_with(kHelpPagePrompt)) << shown;
    // PageBreak prints these two line ends after clearing, so they are the first text after the
    // wait.
    EXPECT_EQ(console.substr(shown, 2), "\n\n");
  }
}

TEST_F(HelpTest, NoPagingUnderTheGuiOrWithoutATerminal) {
  struct Case {
    bool interactive;
    int32_t guiMode;
  };
  // Paging needs both an interactive terminal and GuiMode 0; each case here fails at least one of
  // these.
  const Case cases[] = {{false, 0}, {true, 0x11}, {false, 0x11}};
  for (const Case& c : cases) {
    context_->GuiMode = c.guiMode;
    FakeTerminal::events.clear();
    EXPECT_EQ(Print(c.interactive), Golden("help_console.txt"))
        << c.interactive << " " << c.guiMode;
    EXPECT_TRUE(FakeTerminal::events.empty()) << c.interactive << " " << c.guiMode;
  }
}

TEST_F(HelpTest, WithoutTheInfoBitNothingIsShownAndNothingWaits) {
  // The masks include every bit except DBG_INFO and no bits at all, so no other level can bring
  // the help out.
  for (uint32_t mask : {DBG_NOTICE, DBG_NOTICE | DBG_TRACE | DBG_MEMDUMP | DBG_DEVICE | DBG_RESULT,
                        ~DBG_INFO, 0u}) {
    context_->DbgMsgLevel = mask;
    // The terminal is interactive here, so only the mask can be what prevents a wait.
    EXPECT_EQ(Print(true), "") << mask;
    EXPECT_EQ(Log(), "") << mask;
    EXPECT_TRUE(FakeTerminal::events.empty()) << mask;
  }
}

TEST_F(HelpTest, ProgramAndBrandNamesAreInserted) {
  struct Case {
    const char* programPath;
    const char* synopsis;
    const char* search;
  };
  const Case cases[] = {
      {"patch64", "\n  patch64 [/h][/?][/efuse | /eeprom | /flash][/s][/r][/w]\n",
       "\n  /s --- Search Korvane NIC adapters\n"},
      {"C:\\tools\\PellardPG64.exe", "\n  PellardPG64.exe [/h][/?][/efuse | /eeprom | /flash]",
       "\n  /s --- Search Pellard NIC adapters\n"},
      // A name is text, never a format.
      {"/tmp/%s%d%n", "\n  %s%d%n [/h][/?]", "\n  /s --- Search Korvane NIC adapters\n"},
  };
  for (const Case& c : cases) {
    SelectBrand(context_.get(), c.programPath);
    // The log is emptied between cases, or the text of an earlier case could satisfy the searches.
    // Rewinding makes the next write start at offset 0 instead of leaving a gap of zero bytes.
    std::rewind(log_);
    ASSERT_EQ(ftruncate(fileno(log_), 0), 0);
    std::string console = Print(false);
    std::string log = Log();
    for (const std::string& text : {console, log}) {
      EXPECT_NE(text.find(c.synopsis), std::string::npos) << c.programPath;
      EXPECT_NE(text.find(c.search), std::string::npos) << c.programPath;
      // A leftover mark before "NIC" would mean the brand was not inserted. The program name that
      // contains "%s" does not trip this, because "%d" follows it there.
      EXPECT_EQ(text.find("%s NIC"), std::string::npos) << c.programPath;
    }
  }
}

}  // namespace KV_UNITY_ID
