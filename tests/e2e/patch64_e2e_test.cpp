// patch64 as the launcher and the operator run it: a process in <station>/x64 that reads
// ..\KvPGtoolUI.cfg and leaves patch.log behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/efuse_audit_check.h"
#include "tests/support/process_run.h"
#include "tests/support/source_path.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

// Starts with a line end because a `Result` line is compared without its own: the record reads as
// that line, 73 asterisks, then one blank line. Being const at namespace scope, it has internal
// linkage, so the same name in job_e2e_test.cpp does not clash.
const std::string kRecordEnd = "\n" + std::string(73, '*') + "\n\n";

// job_e2e_test.cpp defines a struct of this name in the same namespace. If both files are linked
// into one program, C++ requires the two definitions to stay identical, so change them together.
struct Outcome {
  int exitCode = -1;
  std::string console;
  std::string log;
};

// Each test gets a new fixture object and so its own station folder. Within one test, successive
// runs share that folder, including its configuration, its log and `sim`, so the order of steps
// matters there.
class Patch64 : public ::testing::Test {
 protected:
  // The folder must exist before a run, since it is the working directory of the process and these
  // tests prepare no emulated station themselves.
  void SetUp() override { std::filesystem::create_directories(WorkDir()); }

  std::filesystem::path WorkDir() const { return station_.Path() / "x64"; }
  // Writes one level above the working directory, which is where patch64 looks for
  // `..\KvPGtoolUI.cfg`.
  void WriteUiConfig(const std::string& text) { station_.Write("KvPGtoolUI.cfg", text); }

  // Runs patch64 with `arguments` in the station's x64 directory.
  Outcome Run(const std::vector<std::string>& arguments) {
    const ProcessOutcome run =
        RunProcess(Patch64Program(), arguments, WorkDir(), {}, station_.Path() / "console.txt");
    // Checked after every run, so even a test about argument parsing fails if the emulated eFuse
    // was misused.
    ExpectNoEfuseViolations(WorkDir() / "sim");
    return {run.exitCode, run.output, ReadPatch64Text(WorkDir() / "patch.log")};
  }

  static bool EndsWith(const std::string& text, const std::string& tail) {
    // The size test has to come first: with a longer tail the unsigned subtraction would wrap
    // round and `compare` would throw.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  TempDir station_;
};

TEST_F(Patch64, ConflictingCommandsEndWithTheirRecord) {
  Outcome run = Run({"/log", "/w", "/r"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x01" + kRecordEnd)) << run.log;
  // Comparing the whole log, not just its end, also proves that nothing is written before the
  // parse message.
  EXPECT_EQ(run.log,
            "Parse arguments Failed!\nPlease refer to the help message!\n"
            "Error (E_PG_ACTION_CONFLICT): Input arguments conflict\n"
            "\n#00 Result = 0x01" +
                kRecordEnd);
  EXPECT_NE(run.console.find("Parse arguments Failed!\n"), std::string::npos);
}

TEST_F(Patch64, WithoutLogOptionNoRecord) {
  Outcome run = Run({"/w", "/r"});
  EXPECT_EQ(run.exitCode, 1);
  // The same conflict as with `/log`, but the file now lacks both the `Error (...)` line and the
  // record; the two parse lines are written either way.
  EXPECT_EQ(run.log, "Parse arguments Failed!\nPlease refer to the help message!\n");
}

// The library creates its default station (one adapter) in the working directory, and the
// built-in job patches its eFuse (the eFuse end-to-end tests look at what it burns).
TEST_F(Patch64, BuiltInJobPatchesTheDefaultStation) {
  // With no arguments the record is written although `/log` is not given, and a missing UI
  // configuration does not stop the run.
  Outcome run = Run({});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.console.find("Patch OK!!!\n"), std::string::npos) << run.console;
  // The listing's closing line end is always printed, even in a quiet run.
  EXPECT_EQ(run.log,
            "\n\n*** NicNumber = 0 ***\nThis is KVL3330vA\n"
            "Configure File Is Not Changed\n"
            "Patch OK!!!\n"
            "\n#00 Result = 0x00" +
                kRecordEnd);
}

TEST_F(Patch64, BadInputGivesItsCodeAndRecord) {
  struct Case {
    std::vector<std::string> arguments;
    // Serves as the expected exit code and, in hexadecimal, as the number in the record.
    int code;
    const char* resultLine;
  };
  std::vector<std::string> longVector{"/log",     "/efuse",   "/#",      "0",       "/nchkct",
                                      "/nchkver", "/cfgnchg", "/nchkac", "/sptool", "/du2sphy",
                                      "/u2undev", "/gptlow",  "/bogus"};
  const Case cases[] = {
      {{"/log", "/foo"}, 4, "Error (E_PG_COMMAND_UNKNOWN): Input arguments unknown\n"},
      {{"/log", "/#"}, 6, "Error (E_PG_FORMAT_MISMATCH): Efuse/EEPROM content format mismatch\n"},
      {{"/log", "/#", "0", "/wreg", "1", "E000", "2", std::string(9000, 'A')},
       6,
       "Error (E_PG_FORMAT_MISMATCH): Efuse/EEPROM content format mismatch\n"},
      {{"/log", "/prodstr", std::string(40, 'p')},
       1,
       "Error (E_PG_ACTION_CONFLICT): Input arguments conflict\n"},
      {{"/log", "/flash"}, 17, "Error (E_PG_NOT_SUPPORT_MODE): Not support PG mode\n"},
      {{"/log", "/rst"}, 2, "Error (E_PG_INPUT_ARGS_ERROR): Input arguments error\n"},
      {longVector, 4, "Error (E_PG_COMMAND_UNKNOWN): Input arguments unknown\n"},
  };
  for (const Case& c : cases) {
    Outcome run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, c.code) << c.arguments.back();
    EXPECT_NE(run.console.find(c.resultLine), std::string::npos) << run.console;
    char record[32];
    // The record shows two upper-case hexadecimal digits: exit code 17 becomes `0x11` and 4
    // becomes `0x04`. The text takes 18 characters and a terminator, well within the buffer.
    std::snprintf(record, sizeof record, "\n#00 Result = 0x%02X", c.code);
    // The result line ends with a line end and the record begins with one, so exactly one blank
    // line must separate them.
    EXPECT_TRUE(EndsWith(run.log, c.resultLine + std::string(record) + kRecordEnd)) << run.log;
  }
}

TEST_F(Patch64, UiConfigurationIsReadFromTheStationFolder) {
  // No configuration has been written yet. The steps below then change the same station from a
  // missing file to a valid one, a malformed one and finally a folder.
  Outcome missing = Run({"/log", "/w"});
  EXPECT_EQ(missing.exitCode, 8);
  EXPECT_NE(missing.console.find("Can't open ..\\KvPGtoolUI.cfg !!\n"), std::string::npos);
  EXPECT_NE(missing.log.find("Parse UI configuration Failed!\n"), std::string::npos);
  EXPECT_TRUE(EndsWith(missing.log, "\n#00 Result = 0x08" + kRecordEnd));

  WriteUiConfig("GUI_MODE=0\n");
  // /w targets the EEPROM: the 3330 part must then be named by option (0x60).
  Outcome present = Run({"/log", "/w"});
  EXPECT_EQ(present.exitCode, 0x60);
  EXPECT_TRUE(EndsWith(present.log, "\n#00 Result = 0x60" + kRecordEnd));

  // `G0` is not a number, in decimal or hexadecimal. A file that opens but cannot be parsed gives
  // 14 (0x0E), distinct from the 8 of one that cannot be opened.
  WriteUiConfig("GUI_DBG_LEV=G0\n");
  Outcome malformed = Run({"/log", "/w"});
  EXPECT_EQ(malformed.exitCode, 14);
  EXPECT_NE(malformed.console.find("Please check ..\\KvPGtoolUI.cfg.\n"), std::string::npos);
  EXPECT_TRUE(EndsWith(malformed.log, "\n#00 Result = 0x0E" + kRecordEnd));

  // A folder in the file's place is no empty configuration.
  std::filesystem::remove(station_.Path() / "KvPGtoolUI.cfg");
  // The regular file has to be removed first, because a directory cannot be created over it.
  std::filesystem::create_directories(station_.Path() / "KvPGtoolUI.cfg");
  Outcome folder = Run({"/log", "/w"});
  EXPECT_EQ(folder.exitCode, 8);
  EXPECT_NE(folder.console.find("Can't open ..\\KvPGtoolUI.cfg !!\n"), std::string::npos)
      << folder.console;
  EXPECT_TRUE(EndsWith(folder.log, "\n#00 Result = 0x08" + kRecordEnd));
}

TEST_F(Patch64, MemoryDumpFollowsTheWidenedLevel) {
  Outcome quiet = Run({"/log", "/sptool", "/w"});
  EXPECT_EQ(quiet.log.find("PrintMemoryDump...\n"), std::string::npos);

  // There is still no UI configuration here, yet the run gets as far as 0x60 instead of ending
  // with 8: with `/sptool` the file is not required.
  Outcome byOption = Run({"/log", "/sptool", "/w", "/dbgmsg", "40"});
  EXPECT_EQ(byOption.exitCode, 0x60);
  EXPECT_NE(byOption.log.find("PrintMemoryDump...\npKvIoRequest = 0x"), std::string::npos);
  EXPECT_NE(byOption.log.find("4B 56 55 38 37 36 35 00 "), std::string::npos);  // "KVU8765"
  EXPECT_TRUE(EndsWith(byOption.log, "\n#00 Result = 0x60" + kRecordEnd));

  // The level now comes from the file, so `/sptool` and `/dbgmsg` are both left out of the run.
  WriteUiConfig("GUI_MODE=0\nGUI_DBG_LEV=40\n");
  Outcome byUiConfig = Run({"/log", "/w"});
  EXPECT_NE(byUiConfig.log.find("PrintMemoryDump...\n"), std::string::npos);
}

TEST_F(Patch64, LogIsRecreatedEachRun) {
  // The temporary stream is closed at the end of this statement, so the old text is on disk before
  // patch64 starts. Its result is 0x00 while the new run ends with 0x01, so any `0x00` found later
  // must be left over.
  std::ofstream(WorkDir() / "patch.log") << "an old run\n\n#00 Result = 0x00" << kRecordEnd;
  Outcome run = Run({"/log", "/w", "/r"});
  EXPECT_EQ(run.log.find("an old run"), std::string::npos);
  EXPECT_EQ(run.log.find("0x00"), std::string::npos);
}

TEST_F(Patch64, UnopenableLogEndsTheRunAtOnce) {
  // A directory of that name that cannot be removed.
  std::filesystem::create_directories(WorkDir() / "patch.log" / "keep");
  // The UI configuration is missing too, but the code is 7 and not 8, so the log is opened before
  // that file is looked for.
  Outcome run = Run({"/log", "/w"});
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_EQ(run.console,
            "The file patch.log was not opened\n"
            "Error (E_PG_FILE_OPEN_ERROR): Open file error\n");
}

TEST_F(Patch64, OutputToAFileCarriesNoColourCodes) {
  Outcome run = Run({"/log", "/w", "/r"});
  // 0x1B is the escape character that starts a terminal colour sequence.
  EXPECT_EQ(run.console.find('\x1b'), std::string::npos);
  // Keeps the check above from passing merely because nothing was printed.
  EXPECT_NE(run.console.find("Parse arguments Failed!"), std::string::npos);
}

std::string HelpGolden(const char* name) {
  return ReadWholeFile((SourceRoot() / "patch/base/testdata" / name).string());
}

TEST_F(Patch64, HelpIsShownOnlyWithTheInfoLevel) {
  struct Case {
    std::vector<std::string> arguments;
    const char* uiConfig;  // null: no file
    bool shown;
  };
  const Case cases[] = {
      {{"/?", "/dbgmsg", "10"}, "GUI_MODE=0\n", true},
      {{"/h"}, "GUI_MODE=0\nGUI_DBG_LEV=10\n", true},
      {{"/h", "/sptool", "/dbgmsg", "30"}, nullptr, true},
      {{"/?"}, "GUI_MODE=0\n", false},
      {{"/?", "/dbgmsg", "8"}, "GUI_MODE=1\n", false},
  };
  const std::string console = HelpGolden("help_console.txt");
  const std::string log = HelpGolden("help_log.txt");
  // Searching for an empty string succeeds in any text, so an empty golden file would make the
  // console check below meaningless.
  ASSERT_FALSE(console.empty());
  for (const Case& c : cases) {
    // Clears what the previous case wrote, so that a null `uiConfig` really means no file;
    // removing a file that is not there is no error.
    std::filesystem::remove(station_.Path() / "KvPGtoolUI.cfg");
    if (c.uiConfig != nullptr) {
      WriteUiConfig(c.uiConfig);
    }
    Outcome run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, 5) << c.arguments.back();
    if (c.shown) {
      EXPECT_NE(run.console.find(console), std::string::npos) << run.console;
      // The console may hold other text around the help, but the log must match exactly: without
      // `/log` no record follows.
      EXPECT_EQ(run.log, log);
    } else {
      EXPECT_EQ(run.console.find("Usage:"), std::string::npos) << run.console;
      EXPECT_EQ(run.log, "");
    }
    // Output into a file never waits for Enter.
    EXPECT_EQ(run.console.find("Press ENTER"), std::string::npos);
  }
}

TEST_F(Patch64, HelpEndsWithTheRecordOfCodeFive) {
  WriteUiConfig("GUI_MODE=0\n");
  Outcome run = Run({"/log", "/h", "/dbgmsg", "10"});
  EXPECT_EQ(run.exitCode, 5);
  // `/log` adds just the record; the help text before it is the same as in a run without that
  // option.
  EXPECT_EQ(run.log, HelpGolden("help_log.txt") + "\n#00 Result = 0x05" + kRecordEnd);
}

}  // namespace KV_UNITY_ID
