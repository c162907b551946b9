/*
 * Runs real programs, mostly sh and small scripts, through RunProgram and compares the result and
 * what the program left behind. Two tables drive parameterized tests, one for how a program ends
 * and one for which copy of a tool is found; the other tests cover arguments, environment, working
 * directory and output. Some tests change the current directory or standard output of the test
 * process itself and restore it before they check the result.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace KV_UNITY_ID {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A small program: a shell script that writes `word` into the file named by its argument.
void WriteTool(const TempDir& dir, const fs::path& relative, const char* word, mode_t mode) {
  // The quotes around $1 keep an output path with spaces in one piece.
  const fs::path file = dir.Write(relative, std::string("#!/bin/sh\necho ") + word + " > \"$1\"\n");
  ::chmod(file.c_str(), mode);
}

ProgramOptions InFolder(const fs::path& dir) {
  ProgramOptions options;
  options.workingDir = dir;
  return options;
}

// One way for a program to end. exitCode is -1 and signal 0 wherever they do not apply, the
// defaults of ProgramResult.
struct EndCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  ProgramOutcome outcome;
  int exitCode;
  int signal;
  const char* errorMentions;  // nullptr: no error text expected
};

// Tests and their parameter print under the case's name.
void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.name;
}

class ProgramEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramEnd, ReportsHowTheProgramEnded) {
  const EndCase& c = GetParam();
  const ProgramResult r = RunProgram(c.program, c.args);
  EXPECT_EQ(r.outcome, c.outcome) << r.error;
  EXPECT_EQ(r.exitCode, c.exitCode);
  EXPECT_EQ(r.signal, c.signal);
  if (c.errorMentions == nullptr) {
    EXPECT_EQ(r.error, "");
  } else {
    EXPECT_NE(r.error.find(c.errorMentions), std::string::npos) << r.error;
  }
}

// UnknownName, MissingPath and FolderAsProgram get as far as posix_spawnp and fail there, while
// EmptyName is refused before anything is looked up. In KilledBySignal $$ is the shell's own
// process id, so the shell ends itself with SIGTERM and exitCode keeps its -1. 255 is the highest
// code because waitpid's exit status carries eight bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramEnd,
    ::testing::Values(
        EndCase{"True", "true", {}, ProgramOutcome::kExited, 0, 0, nullptr},
        EndCase{"False", "false", {}, ProgramOutcome::kExited, 1, 0, nullptr},
        EndCase{"ExitCode", "/bin/sh", {"-c", "exit 7"}, ProgramOutcome::kExited, 7, 0, nullptr},
        EndCase{
            "HighestExitCode", "sh", {"-c", "exit 255"}, ProgramOutcome::kExited, 255, 0, nullptr},
        EndCase{"KilledBySignal",
                "sh",
                {"-c", "kill -TERM $$"},
                ProgramOutcome::kSignalled,
                -1,
                SIGTERM,
                nullptr},
        EndCase{"UnknownName",
                "kv-no-such-program",
                {},
                ProgramOutcome::kNotStarted,
                -1,
                0,
                "kv-no-such-program: cannot start"},
        EndCase{"MissingPath",
                "/nonexistent/kvtool",
                {},
                ProgramOutcome::kNotStarted,
                -1,
                0,
                "/nonexistent/kvtool"},
        EndCase{"FolderAsProgram", "/", {}, ProgramOutcome::kNotStarted, -1, 0, "cannot start"},
        EndCase{"EmptyName", "", {}, ProgramOutcome::kNotStarted, -1, 0, "no program"}),
    [](const auto& info) { return std::string(info.param.name); });

// With sh -c, the first argument after the script becomes $0 and the others $@, so "restart" is
// $0. A shell between us and the program would expand $HOME and split the line at the semicolon.
TEST(ProgramArguments, ReachTheProgramVerbatimWithoutAShell) {
  TempDir dir;
  const std::vector<std::string> args = {"-c",      "printf '%s|' \"$0\" \"$@\" > out",
                                         "restart", "@USB\\VID_1A2B&PID_0330\\5&1",
                                         "a b",     "$HOME",
                                         ";",       "\"q\"",
                                         "*",       ""};
  const ProgramResult r = RunProgram("sh", args, InFolder(dir.path()));
  ASSERT_TRUE(r.Exited()) << r.error;
  // printf repeats its format for each argument and so ends each with '|'; the empty last argument
  // shows as the second of the two closing bars.
  EXPECT_EQ(ReadAll(dir.path() / "out"),
            "restart|@USB\\VID_1A2B&PID_0330\\5&1|a b|$HOME|;|\"q\"|*||");
}

TEST(ProgramArguments, EnvironmentIsPassedOn) {
  ScopedEnv env("KVL_SIM", "/some/station");
  const ProgramResult r = RunProgram("sh", {"-c", "test \"$KVL_SIM\" = /some/station"});
  ASSERT_TRUE(r.Exited()) << r.error;
  EXPECT_EQ(r.exitCode, 0);
}

TEST(ProgramWorkingDir, ProgramRunsThereAndARelativePathIsOurs) {
  TempDir dir;
  fs::create_directories(dir.path() / "work");
  WriteTool(dir, "bin/kvtool", "ran", 0755);
  const fs::path saved = fs::current_path();
  fs::current_path(dir.path());
  // bin/kvtool is found from the caller's folder, while the script opens its argument "out" in
  // work; only both together put the text into work/out.
  const ProgramResult r = RunProgram("bin/kvtool", {"out"}, InFolder(dir.path() / "work"));
  // Restored before the assertions, since a failing ASSERT leaves the test at once and the current
  // directory is shared by the whole process.
  fs::current_path(saved);
  ASSERT_TRUE(r.Exited()) << r.error;
  EXPECT_EQ(ReadAll(dir.path() / "work" / "out"), "ran\n");
}

TEST(ProgramWorkingDir, MissingFolderMeansNotStarted) {
  TempDir dir;
  const ProgramResult r = RunProgram("true", {}, InFolder(dir.path() / "gone"));
  EXPECT_EQ(r.outcome, ProgramOutcome::kNotStarted);
  EXPECT_NE(r.error.find((dir.path() / "gone").string()), std::string::npos) << r.error;
}

struct SearchCase {
  const char* name;
  const char* ownDir;    // below the test folder; nullptr: the default (our executable's folder)
  mode_t ownMode;        // of own/kvtool
  const char* expected;  // which copy ran
};

// Tests and their parameter print under the case's name.
void PrintTo(const SearchCase& c, std::ostream* out) {
  *out << c.name;
}

class ProgramSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ProgramSearch, OwnFolderComesBeforePath) {
  TempDir dir;
  WriteTool(dir, "own/kvtool", "own", GetParam().ownMode);
  WriteTool(dir, "path/kvtool", "path", 0755);
  fs::create_directories(dir.path() / "empty");
  // Put in front of the old PATH, so path/kvtool is the first match there.
  ScopedEnv path("PATH", (dir.path() / "path").string() + ":" + std::getenv("PATH"));
  ProgramOptions options;
  if (GetParam().ownDir != nullptr) {
    options.ownDir = dir.path() / GetParam().ownDir;
  }
  const ProgramResult r = RunProgram("kvtool", {(dir.path() / "out").string()}, options);
  ASSERT_TRUE(r.Exited()) << r.error;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadAll(dir.path() / "out"), std::string(GetParam().expected) + "\n");
}

// Mode 0644 has no execute bit, so IsExecutableFile turns the own copy down and path/kvtool runs.
// With nullptr the test executable's folder is searched first, which is expected to hold no
// kvtool.
INSTANTIATE_TEST_SUITE_P(Cases, ProgramSearch,
                         ::testing::Values(SearchCase{"OwnCopyWins", "own", 0755, "own"},
                                           SearchCase{"NotInOwnFolder", "empty", 0755, "path"},
                                           SearchCase{"OwnCopyNotExecutable", "own", 0644, "path"},
                                           SearchCase{"DefaultOwnFolder", nullptr, 0755, "path"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramSearch, OwnFolderIsThatOfTheRunningExecutable) {
  const auto dir = OwnProgramDir();
  ASSERT_TRUE(dir.has_value());
  // Holds only while the test executable's folder has a file called platform_tests.
  EXPECT_TRUE(fs::exists(*dir / "platform_tests")) << *dir;
}

// Runs the program with our standard output sent to a file, and returns what arrived there.
std::string CaptureStdout(const TempDir& dir, bool discard) {
  const fs::path file = dir.path() / "stdout";
  // Text still buffered by stdio would otherwise end up in the file after the switch.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  ProgramOptions options;
  options.discardOutput = discard;
  const ProgramResult r = RunProgram("sh", {"-c", "echo shown"}, options);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  // Standard output is back in place by now, so messages of failed checks reach the real one.
  EXPECT_TRUE(r.Exited()) << r.error;
  EXPECT_EQ(r.exitCode, 0);
  return ReadAll(file);
}

TEST(ProgramOutput, CanBeDiscarded) {
  TempDir dir;
  // The first call shows that the capture works, so the empty text from the second is due to
  // discardOutput.
  EXPECT_EQ(CaptureStdout(dir, false), "shown\n");
  EXPECT_EQ(CaptureStdout(dir, true), "");
}

}  // namespace KV_UNITY_ID
}  // namespace platform
