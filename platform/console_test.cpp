/*
 * Tests the colour rules as pure functions, and the writing and waiting functions on real
 * descriptors: a captured output that is no terminal, a pseudo terminal, and pipes. TerminalOutput
 * and PipedInput swap the descriptors of the whole process and put them back at the end, so these
 * tests must not run at the same time in one process. The signal tests raise stop signals in the
 * test process itself; reaching the check after that already shows that the run goes on.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

struct ColorCase {
  uint16_t attribute;
  const char* sequence;
};

TEST(ConsoleColor, EachAttributeOfTheToolHasItsSequence) {
  // The last three attributes have no row in the colour table and must give an empty sequence.
  const ColorCase cases[] = {
      {kColorRed, "\x1b[31m"},
      {kColorBrightRed, "\x1b[1;91m"},
      {kColorYellow, "\x1b[93m"},
      {kColorDarkYellow, "\x1b[33m"},
      {kColorNormal, "\x1b[0m"},
      {0x00, ""},
      {0x07, ""},
      {0xFFFF, ""},
  };
  for (const ColorCase& c : cases) {
    EXPECT_EQ(ColorSequence(c.attribute), c.sequence) << "attribute " << c.attribute;
  }
}

TEST(ConsoleColor, OnlyOnATerminalWithoutNoColor) {
  struct Case {
    bool terminal;
    const char* noColor;
    bool expected;
  };
  const Case cases[] = {
      {true, nullptr, true},   {true, "1", false},  {true, "", false},  // set, even if empty
      {false, nullptr, false}, {false, "1", false},
  };
  for (const Case& c : cases) {
    // Streaming a null char pointer is undefined behaviour, so an unset value gets a word of its
    // own.
    EXPECT_EQ(ShouldUseColor(c.terminal, c.noColor), c.expected)
        << c.terminal << " " << (c.noColor ? c.noColor : "(unset)");
  }
}

TEST(ConsoleWrite, ColouredTextToAFileCarriesNoEscapes) {
  // The captured output is no terminal, so the colour change and the clearing below write nothing.
  StdoutCapture capture;
  ConsoleWriteColored(kColorRed, "failure\n");
  SetTextColor(kColorYellow);
  ConsoleWrite("plain\n");
  ClearConsole();
  EXPECT_EQ(capture.Text(), "failure\nplain\n");
}

// A pseudo terminal stands in for the user's console.
class TerminalOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the pseudo terminal from becoming the controlling terminal of the test
    // process. Its other side can be opened only after the grant and the unlock.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    // Raw mode, since the usual output processing would turn "\n" into "\r\n" and break the
    // byte-exact comparisons.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    // Buffered test output must leave for the real standard output before the descriptor changes.
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::close(slave);
    if (const char* value = std::getenv("NO_COLOR")) {
      savedNoColor_ = value;
      hadNoColor_ = true;
    }
    ::unsetenv("NO_COLOR");
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed; -1 marks a descriptor that was never
    // opened.
    if (saved_ >= 0) {
      ::dup2(saved_, STDOUT_FILENO);
      ::close(saved_);
    }
    if (master_ >= 0) {
      ::close(master_);
    }
    if (hadNoColor_) {
      ::setenv("NO_COLOR", savedNoColor_.c_str(), 1);
    }
  }
  // Blocks until `expected` bytes have come, so a number that is too high hangs the test. A read
  // may also return more than that, which lets unexpected extra bytes show in the comparison.
  std::string ReadTerminal(size_t expected) {
    std::string text;
    char buffer[256];
    while (text.size() < expected) {
      ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) {
        break;
      }
      text.append(buffer, static_cast<size_t>(got));
    }
    return text;
  }

  int master_ = -1;
  int saved_ = -1;
  bool hadNoColor_ = false;
  std::string savedNoColor_;
};

TEST_F(TerminalOutput, ColouredMessageIsWrappedInItsColourAndTheReset) {
  ConsoleWriteColored(kColorBrightRed, "Windows PG Failed\n");
  std::string expected = "\x1b[1;91mWindows PG Failed\n\x1b[0m";
  EXPECT_EQ(ReadTerminal(expected.size()), expected);
}

TEST_F(TerminalOutput, NoColorSwitchesColoursOff) {
  ::setenv("NO_COLOR", "1", 1);
  ConsoleWriteColored(kColorRed, "failure\n");
  ::unsetenv("NO_COLOR");
  EXPECT_EQ(ReadTerminal(8), "failure\n");
}

TEST_F(TerminalOutput, InteractiveOnlyWhenInputIsATerminalToo) {
  // Output on the terminal, input from a pipe: a script, nobody to press Enter.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  int savedInput = ::dup(STDIN_FILENO);
  ::dup2(ends[0], STDIN_FILENO);
  EXPECT_FALSE(ConsoleIsInteractive());
  // Input on the terminal as well.
  int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ::dup2(slave, STDIN_FILENO);
  EXPECT_TRUE(ConsoleIsInteractive());
  ::dup2(savedInput, STDIN_FILENO);
  for (int fd : {savedInput, slave, ends[0], ends[1]}) {
    ::close(fd);
  }
}

TEST(ConsoleInput, OutputToAFileIsNotInteractive) {
  StdoutCapture capture;
  EXPECT_FALSE(ConsoleIsInteractive());
}

// Standard input fed from a pipe for the life of the object.
class PipedInput {
 public:
  explicit PipedInput(const std::string& text) {
    int ends[2];
    if (::pipe(ends) != 0) {
      return;
    }
    // Nobody reads yet, so the text must fit in the pipe's buffer. Closing the write end
    // afterwards is what lets a reader see the end of the input.
    EXPECT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(ends[1]);
    saved_ = ::dup(STDIN_FILENO);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
  }
  ~PipedInput() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  PipedInput(const PipedInput&) = delete;
  PipedInput& operator=(const PipedInput&) = delete;

  // What is still unread.
  static std::string Rest() {
    std::string text;
    char buffer[64];
    ssize_t got;
    while ((got = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<size_t>(got));
    }
    return text;
  }

 private:
  int saved_ = -1;
};

TEST(ConsoleInput, WaitForEnterTakesOneLineAndNoMore) {
  struct Case {
    const char* input;
    const char* rest;
  };
  // A wait that read ahead would swallow "next page\n" in the second case.
  const Case cases[] = {
      {"\n", ""},     {"typed words\nnext page\n", "next page\n"},
      {"\n\n", "\n"}, {"no line end", ""},  // input ends: no wait for ever
      {"", ""},
  };
  for (const Case& c : cases) {
    PipedInput input(c.input);
    WaitForEnter();
    EXPECT_EQ(PipedInput::Rest(), c.rest) << c.input;
  }
}

TEST(ConsoleWrite, ParallelMessagesAreNeverTorn) {
  constexpr int kThreads = 8;
  constexpr int kMessages = 200;
  StdoutCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Copies `t`, because the loop variable changes while the threads run.
    threads.emplace_back([t] {
      // Long enough that a message written in pieces would be caught mixing.
      std::string line = "thread " + std::to_string(t) + " " + std::string(300, 'a' + t) + "\n";
      for (int m = 0; m < kMessages; ++m) {
        ConsoleWriteColored(kColorRed, line);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  std::istringstream lines(capture.Text());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // Keeps back() below off an empty line; "thread 3" alone already has 8 characters.
    ASSERT_GT(line.size(), 8u);
    // The last letter tells which thread wrote the line: 'd' - 'a' is 3, so the whole line must be
    // "thread 3 " and 300 times 'd'.
    char letter = line.back();
    EXPECT_EQ(line, "thread " + std::to_string(letter - 'a') + " " + std::string(300, letter));
  }
  EXPECT_EQ(count, kThreads * kMessages);
}

class StopRefusal : public ::testing::TestWithParam<int> {};

TEST_P(StopRefusal, SignalPrintsTheRefusalAndTheRunGoesOn) {
  // Must come before InstallStopRefusal, which then sees no terminal and prepares the text without
  // colour sequences, as the check expects.
  StdoutCapture capture;
  InstallStopRefusal("Could not stop PG tool by this way!!!\n");
  // raise returns only after the handler has run in this thread, so the refusal is already written
  // when the text is checked.
  ASSERT_EQ(std::raise(GetParam()), 0);
  // Still running: the handler returned.
  EXPECT_EQ(capture.Text(), "Could not stop PG tool by this way!!!\n");
}

// sigabbrev_np gives the name without its prefix, such as "INT" for SIGINT, which is valid as a
// test name.
INSTANTIATE_TEST_SUITE_P(StopSignals, StopRefusal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(StopRefusal, AClosedOutputPipeDoesNotEndTheRun) {
  // This call also sets SIGPIPE to be ignored; with the default action the write below would end
  // the process instead of failing with EPIPE.
  InstallStopRefusal("refused\n");
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  errno = 0;
  EXPECT_EQ(::write(ends[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(ends[1]);
}

}  // namespace KV_UNITY_ID
