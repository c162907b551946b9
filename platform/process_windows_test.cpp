/*
 * Checks argument quoting and program starts on Windows. Quoting is first tested without a child,
 * by letting CommandLineToArgvW read a built line back, then with a real helper program that gets
 * the same arguments. The HelperRun tests name an out file in the environment, which the child
 * inherits, and read that file after RunProgram has returned. The ProgramStart tests cover where a
 * program is looked for and what keeps it from starting.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/whole_file.h"
#include "platform/windows_text.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace KV_UNITY_ID {

// Given without an extension, so starting it by this name also relies on ".exe" being added.
constexpr const char* kHelper = "kv_platform_helper";

// Arguments the command line must carry through unchanged.
const std::vector<std::string> kArguments = {
    "plain",
    "with space",
    "",
    "quote\"inside",
    "\"quoted\"",
    "trailing\\",
    "trailing space \\",
    "two\\\\",
    "back\\\\\"slash quote",
    "-dash",
    "--name=value with space",
    "\\\\server\\share\\",
    "tab\there",
    "caf\xc3\xa9 \xe2\x82\xac",
};

class ArgumentQuoting : public ::testing::TestWithParam<std::string> {};

TEST_P(ArgumentQuoting, CommandLineToArgvWReadsItBack) {
  // The argument stands between two others so that a wrong quote shows up as a wrong count or a
  // damaged "end". Argument 0 follows simpler rules of its own, which is why the tested one comes
  // second. For example, two backslashes and a quote become five backslashes and a quote, and a
  // backslash at the end of a quoted argument is doubled so that it does not escape the closing
  // quote.
  const std::wstring line = L"prog.exe " + QuoteArgument(WideFromUtf8(GetParam())) + L" end";
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(line.c_str(), &argc);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(argc, 3) << Utf8FromWide(line);
  EXPECT_EQ(Utf8FromWide(argv[1]), GetParam());
  EXPECT_EQ(Utf8FromWide(argv[2]), "end");
  ::LocalFree(argv);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArgumentQuoting, ::testing::ValuesIn(kArguments));

// Runs the helper with the out file named in its environment; the file's text afterwards.
class HelperRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    out_ = dir_.Path() / "out.bin";
    ::SetEnvironmentVariableW(L"KV_HELPER_OUT", out_.c_str());
  }
  // A null value removes the variable, so that later tests in this process do not hand it on.
  void TearDown() override { ::SetEnvironmentVariableW(L"KV_HELPER_OUT", nullptr); }

  std::string Output() const {
    std::string text;
    std::string error;
    EXPECT_EQ(ReadWholeFile(out_, text, error), FileRead::kOk) << error;
    return text;
  }

  TempDir dir_;
  std::filesystem::path out_;
};

// The real child gets the very vector, all arguments in one start.
TEST_F(HelperRun, ChildGetsTheArgumentsExactly) {
  std::vector<std::string> args = {"echo-args"};
  args.insert(args.end(), kArguments.begin(), kArguments.end());
  const ProgramResult r = RunProgram(kHelper, args);
  ASSERT_TRUE(r.Exited()) << r.error;
  ASSERT_EQ(r.exitCode, 0);
  std::vector<std::string> got;
  const std::string text = Output();
  // Each argument ends with a zero byte, which keeps empty ones visible: "plain" fills 0 to 4, its
  // end is at 5 and the next starts at 6. The loop needs that byte after the last argument too.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\0', start);
    got.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(got, kArguments);
}

TEST_F(HelperRun, ExitCodeComesBack) {
  const ProgramResult r = RunProgram(kHelper, {"exit", "42"});
  EXPECT_EQ(r.outcome, ProgramOutcome::kExited) << r.error;
  EXPECT_EQ(r.exitCode, 42);
}

TEST_F(HelperRun, RunsInTheWorkingDirectory) {
  const std::filesystem::path work = dir_.Path() / "work dir";
  std::filesystem::create_directory(work);
  ProgramOptions options;
  options.workingDir = work;
  const ProgramResult r = RunProgram(kHelper, {"cwd"}, options);
  ASSERT_TRUE(r.Exited()) << r.error;
  // Compares the folders themselves, as the same one can be spelled in several ways.
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(Output()), work));
}

TEST_F(HelperRun, DiscardedOutputStillRuns) {
  ProgramOptions options;
  options.discardOutput = true;
  const ProgramResult r = RunProgram(kHelper, {"exit", "0"}, options);
  EXPECT_TRUE(r.Exited()) << r.error;
  EXPECT_EQ(r.exitCode, 0);
}

TEST(ProgramStart, OwnFolderIsTheTestFolder) {
  const std::optional<std::filesystem::path> own = OwnProgramDir();
  ASSERT_TRUE(own.has_value());
  EXPECT_TRUE(std::filesystem::exists(*own / "kv_platform_helper.exe"));
}

// Neither the own folder (set to an empty one) nor PATH holds the helper, and the current
// folder is never searched.
TEST(ProgramStart, ProgramOutsideOwnFolderAndPathIsNotStarted) {
  TempDir empty;
  const std::filesystem::path saved = std::filesystem::current_path();
  // The helper now lies in the current folder, where CreateProcessW would find it if it were left
  // to search by itself.
  std::filesystem::current_path(*OwnProgramDir());
  ProgramOptions options;
  options.ownDir = empty.Path();
  const ProgramResult r = RunProgram(kHelper, {"exit", "0"}, options);
  std::filesystem::current_path(saved);
  EXPECT_EQ(r.outcome, ProgramOutcome::kNotStarted);
  EXPECT_NE(r.error.find(kHelper), std::string::npos) << r.error;
}

TEST(ProgramStart, FullPathIsTakenAsItIs) {
  const std::filesystem::path helper = *OwnProgramDir() / "kv_platform_helper.exe";
  ProgramOptions options;
  // An empty path still counts as set, so the default own folder is not used; the separators in
  // the program's path bypass both searches anyway.
  options.ownDir = std::filesystem::path();
  const ProgramResult r = RunProgram(helper.string(), {"exit", "7"}, options);
  EXPECT_EQ(r.exitCode, 7) << r.error;
}

TEST(ProgramStart, MissingWorkingDirectoryIsNotStarted) {
  TempDir dir;
  ProgramOptions options;
  options.workingDir = dir.Path() / "missing";
  // The helper itself can be found, so the missing folder is what stops the start.
  const ProgramResult r = RunProgram(kHelper, {"exit", "0"}, options);
  EXPECT_EQ(r.outcome, ProgramOutcome::kNotStarted);
}

}  // namespace KV_UNITY_ID
}  // namespace platform
