// patch64 on stations made by kvsim, as an operator runs it: the host checks, the selective
// suspend repair, the adapter listing, the search and the selection, up to the adapter job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diaglib/sim/emulator.h"
#include "tests/support/efuse_audit_check.h"
#include "tests/support/process_run.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

// Closes the log record that /log writes. Tests append it to the expected tail and compare with
// EndsWith, so a result line followed by further output fails the test.
const std::string kRecordEnd = "\n" + std::string(73, '*') + "\n\n";
// The asterisk line alone also occurs in kRecordEnd, so the title's start is included here to
// match the banner and nothing else. Counting it in the console tells how many passes a run made.
const std::string kBannerTop = "\n" + std::string(73, '*') + "\n*           EFUSE/EEPROM";

// Run() fills this by position as exit code, console, log, errors. Three of the fields are
// strings, so reordering them would still compile and silently swap the texts.
struct Outcome {
  int exitCode = -1;
  std::string console;
  std::string log;
  std::string errors;  // standard error
};

// The search resumes one character after the last match, not after its end, so overlapping matches
// count too: "aa" occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// A folder laid out like an installed tree: patch64 runs in x64/, the UI configuration lies
// beside x64/, and the station (made by kvsim) in st/.
class AdapterRun : public ::testing::Test {
 protected:
  // The x64 folder must exist before Run(), which starts the process in it and later reads
  // patch.log from it. The station folder is left out on purpose, because NamedStationMustExist
  // needs it absent.
  void SetUp() override { std::filesystem::create_directories(WorkDir()); }

  std::filesystem::path WorkDir() const { return root_.Path() / "x64"; }
  std::filesystem::path Station() const { return root_.Path() / "st"; }
  void WriteUiConfig(const std::string& text) { root_.Write("KvPGtoolUI.cfg", text); }

  // kvsim init st with `options` (host options and --adapter SPECs).
  void MakeStation(const std::vector<std::string>& options) {
    // Call this before Run(). A test that loops over stations removes the old folder first, so
    // that no adapter, setting or restart count carries over from the case before.
    std::vector<std::string> arguments{"init", Station().string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ProcessOutcome made =
        RunProcess(KV_KVSIM_PATH, arguments, root_.Path(), {}, root_.Path() / "kvsim.txt");
    // ASSERT_EQ returns from this helper alone, which is why the helper is void. The kvsim output
    // is attached because it is the quickest way to see a rejected SPEC.
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  // Runs patch64 to its end in x64 against the station and gathers what it left behind. The log is
  // read after the process has ended, so it holds the closing record too.
  Outcome Run(const std::vector<std::string>& arguments) {
    ProcessOutcome run = RunProcess(Patch64Program(), arguments, WorkDir(),
                                    {"KVL_SIM=" + Station().string()}, root_.Path() / "out.txt");
    // Sits in the shared helper so that every test going through Run() also has its station's
    // eFuse audit checked, even when it only looks at messages.
    ExpectNoEfuseViolations(Station());
    return {run.exitCode, run.output, ReadPatch64Text(WorkDir() / "patch.log"), run.errors};
  }

  // Reads the store from disk at the time of the call, so a test sees the values as the last run
  // left them.
  std::string Registry() const { return ReadWholeFile((Station() / "registry.reg").string()); }

  static bool EndsWith(const std::string& text, const std::string& tail) {
    // The size test must come first: the subtraction is unsigned and would wrap for a text shorter
    // than the tail, giving compare() a position out of range.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  TempDir root_;
};

TEST_F(AdapterRun, ListingNumbersTheAdaptersByHubAndPort) {
  // The adapters are created in an order that differs from the expected listing. Sorted by hub and
  // then port, the third (hub 0, port 2) becomes #00, the second (hub 1, port 1) #01 and the first
  // (hub 1, port 3) #02. The last address byte, 03, 02, 01, shows the creation order.
  MakeStation({"--adapter", "chip=KVL3330AM,hub=1,port=3", "--adapter", "chip=KVL3360,hub=1,port=1",
               "--adapter", "chip=KVL3320B,hub=0,port=2"});
  WriteUiConfig("GUI_MODE=0\n");
  const std::string listing =
      "Korvane, patch64, v2.0.10.4,03/18/2019\n\n"
      "#00 Korvane USB 10/100 LAN (02:CB:5E:00:00:03) - KVL3320B - 01 - N/A - 0002 - 0000 - 00\n"
      "#01 Korvane USB 10/100/1G/2.5G LAN (02:CB:5E:00:00:02) - KVL3360 - 07 - KV 00 02 - 0001 - "
      "0001 - 10\n"
      "#02 Korvane USB 10/100/1000 LAN (02:CB:5E:00:00:01) - KVL3330AM - 04 - KV 00 01 - 0003 - "
      "0001 - 00\n\n";

  // Without /log there is no result record, so the log is exactly the power line and the listing
  // that /dbgmsg 10 lets through.
  Outcome run = Run({"/s", "/dbgmsg", "10"});
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_NE(run.console.find(listing), std::string::npos) << run.console;
  EXPECT_EQ(run.log, "Power Status: AC Power\n" + listing);

  // The reverse case: /log without the message level gives the record but no listing. The exact
  // comparison also proves that the text of the first run is gone from the log.
  Outcome logged = Run({"/log", "/s"});
  EXPECT_EQ(logged.exitCode, 5);
  EXPECT_EQ(logged.log, "\n\n#00 Result = 0x05" + kRecordEnd);
}

TEST_F(AdapterRun, NoUsableAdapterGivesTheNotExistCode) {
  struct Case {
    const char* name;
    std::vector<std::string> station;
    std::vector<std::string> arguments;
  };
  // The cases reach the same result in different ways: an empty station, devices of another kind,
  // and a chip that the search does not accept. Both listing and programming must end alike.
  const Case cases[] = {
      {"no adapter", {"--no-adapters"}, {"/log", "/s", "/dbgmsg", "10"}},
      {"no adapter, programming", {"--no-adapters"}, {"/log", "/efuse", "/w"}},
      {"only other devices",
       {"--adapter", "chip=KVL3330vA,kind=3", "--adapter", "chip=KVL3360,kind=0"},
       {"/log", "/efuse", "/w"}},
      {"only the partner's product", {"--adapter", "chip=J2500U"}, {"/log", "/s"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(Station());
    MakeStation(c.station);
    WriteUiConfig("GUI_MODE=0\n");
    Outcome run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, 18) << c.name;
    const std::string failure =
        "Error (E_PG_NIC_NOT_EXIST): Korvane NIC not exist\nSearch NIC Adapter Failed!!!\n";
    EXPECT_NE(run.console.find(failure), std::string::npos) << c.name << run.console;
    // The error line must be logged once, not again when the final result is reported. The record
    // still says #00 although no adapter was found, and 0x12 is exit code 18.
    EXPECT_EQ(Count(run.log, "Error (E_PG_NIC_NOT_EXIST)"), 1u) << c.name << run.log;
    EXPECT_TRUE(EndsWith(run.log, failure + "\n#00 Result = 0x12" + kRecordEnd))
        << c.name << run.log;
  }
}

TEST_F(AdapterRun, SelectedNumberBeyondTheAdaptersIsRefused) {
  // Two adapters are numbered 0 and 1, so 2 is the lowest number that must be refused.
  MakeStation({"--adapter", "chip=KVL3330vA", "--adapter", "chip=KVL3330vC"});
  WriteUiConfig("GUI_MODE=0\n");
  Outcome run = Run({"/log", "/efuse", "/w", "/#", "2"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.console.find("Invalid NIC index (2)!\n\nType 'patch64 /?' for more information\n"
                             "Error (E_PG_INPUT_ARGS_ERROR): Input arguments error\n"),
            std::string::npos)
      << run.console;
  // The console shows the hint about 'patch64 /?' between the two messages, while the log goes
  // straight from the bad index to the error line.
  EXPECT_TRUE(EndsWith(run.log,
                       "Invalid NIC index (2)!\n\nError (E_PG_INPUT_ARGS_ERROR): Input arguments "
                       "error\n\n#00 Result = 0x02" +
                           kRecordEnd))
      << run.log;
}

TEST_F(AdapterRun, SeventeenAdaptersAreTooMany) {
  std::vector<std::string> options;
  // Seventeen is one above the accepted maximum of 16, so this tests the limit itself.
  for (int i = 0; i < 17; ++i) {
    options.insert(options.end(), {"--adapter", "chip=KVL3330vA"});
  }
  MakeStation(options);
  WriteUiConfig("GUI_MODE=0\n");
  Outcome run = Run({"/log", "/efuse", "/w"});
  EXPECT_EQ(run.exitCode, 30);
  EXPECT_NE(run.console.find("More than 16 adapters !!!\nSearch NIC Adapter Failed!!!\n"),
            std::string::npos);
  // This failure has its own message and exit code 30 (0x1E), but no "Error (" line, unlike the
  // other failed searches.
  EXPECT_EQ(run.log.find("Error ("), std::string::npos);
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x1E" + kRecordEnd)) << run.log;
}

// Every selected adapter gets the job, and only those; the folder holds no CFG file, so each
// one is recorded as failed, and the exit code says so.
TEST_F(AdapterRun, SelectedAdaptersGetTheJob) {
  MakeStation(
      {"--adapter", "chip=KVL3330vA", "--adapter", "chip=KVL3330vC", "--adapter", "chip=KVL3320B"});
  WriteUiConfig("GUI_MODE=0\n");
  struct Case {
    std::vector<std::string> arguments;
    std::vector<int> adapters;
    std::string record;
  };
  // Covers the three ways to select: /all takes all three adapters, "/# 1" takes the second, and
  // with neither the first is used. A record line carries the adapter's own number, so "/# 1" must
  // log #01 and not #00.
  const Case cases[] = {
      {{"/log", "/efuse", "/w", "/all"},
       {0, 1, 2},
       "\n#00 Result = 0x08\n#01 Result = 0x08\n#02 Result = 0x08"},
      {{"/log", "/efuse", "/w", "/#", "1"}, {1}, "\n#01 Result = 0x08"},
      {{"/log", "/efuse", "/w"}, {0}, "\n#00 Result = 0x08"},
  };
  for (const Case& c : cases) {
    Outcome run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, 8);
    EXPECT_TRUE(
        EndsWith(run.log, "Error (E_PG_FILE_NOT_FOUND): File not found\n" + c.record + kRecordEnd))
        << run.log;
    // The number of job headers must equal the number of selected adapters. With /all this shows
    // that a failure on one adapter does not keep the next from being tried.
    EXPECT_EQ(Count(run.log, "*** NicNumber = "), c.adapters.size()) << run.log;
    EXPECT_EQ(Count(run.log, "Can't open EF"), c.adapters.size()) << run.log;
  }
  Outcome serial = Run({"/efuse", "/w", "/dbgmsg", "10"});
  EXPECT_NE(serial.console.find(" --- Serial ---\n\nCurrent select card #0\n"), std::string::npos)
      << serial.console;
}

TEST_F(AdapterRun, HostChecksComeBeforeTheAdapters) {
  struct Case {
    const char* name;
    std::vector<std::string> host;
    std::vector<std::string> arguments;
    int exitCode;
    const char* message;
    int record = -1;  // when it differs from the exit code
  };
  // A full battery does not replace mains power, and an unknown line state (255) is refused like a
  // missing one. With /nchkac the run gets past the power check and ends with 8 from the adapter
  // job instead, which proves that the check was skipped.
  const Case cases[] = {
      {"Windows 2000",
       {"--os", "5.0"},
       {"/log", "/efuse", "/w", "/dbgmsg", "10"},
       11,
       " Not Support This OS! \nError (E_PG_OS_NOT_SUPPORT): OS not support\n"},
      {"on battery",
       {"--ac", "0", "--battery", "100"},
       {"/log", "/efuse", "/w", "/dbgmsg", "10"},
       13,
       "Please Plug-In AC Power Cord!!!\nError (E_PG_CHECK_AC_POWER): Check AC power used\n"},
      {"unknown power line",
       {"--ac", "255"},
       {"/log", "/efuse", "/w"},
       13,
       "Error (E_PG_CHECK_AC_POWER): Check AC power used\n"},
      {"on battery with /nchkac",
       {"--ac", "0"},
       {"/log", "/efuse", "/w", "/nchkac", "/dbgmsg", "10"},
       8,
       "Bypass Check Power Status!!!\n"},
      {"Windows 2000, default level",
       {"--os", "5.0"},
       {"/log", "/efuse", "/w"},
       11,
       " Not Support This OS! \nError (E_PG_OS_NOT_SUPPORT): OS not support\n"},
      {"help needs no power", {"--ac", "0"}, {"/log", "/h"}, 5, ""},
  };
  for (const Case& c : cases) {
    // Host options are fixed when the station is made, so each case needs a new one.
    std::filesystem::remove_all(Station());
    std::vector<std::string> options = c.host;
    options.insert(options.end(), {"--adapter", "chip=KVL3330vA"});
    MakeStation(options);
    WriteUiConfig("GUI_MODE=0\n");
    Outcome run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_NE(run.log.find(c.message), std::string::npos) << c.name << "\n" << run.log;
    char record[32];
    // The record shows the exit code as two hex digits: 11 becomes 0x0B and 13 becomes 0x0D.
    std::snprintf(record, sizeof record, "\n#00 Result = 0x%02X",
                  c.record >= 0 ? c.record : c.exitCode);
    EXPECT_TRUE(EndsWith(run.log, record + kRecordEnd)) << c.name << "\n" << run.log;
    // Each result line once.
    if (c.exitCode != 0 && c.exitCode != 5 && c.exitCode != 255) {
      EXPECT_EQ(Count(run.log, "Error (E_PG_"), 1u) << c.name << "\n" << run.log;
    }
  }
}

// Opens the station folder with the emulator library inside the test process, so call it after the
// run has ended. If opening fails, the test is marked failed and 0 is returned.
uint64_t Restarts(const std::filesystem::path& station, size_t adapter) {
  std::string error;
  auto opened = kvsim::Station::Open(station.string(), &error);
  EXPECT_NE(opened, nullptr) << error;
  return opened != nullptr ? opened->restart_count(adapter) : 0;
}

TEST_F(AdapterRun, SelectiveSuspendRepairEndsTheRunForARerun) {
  MakeStation({"--adapter", "chip=KVL3330vA,suspend=1", "--adapter", "chip=KVL3360,suspend=1",
               "--adapter", "chip=KVL3330vC,suspend=0"});
  WriteUiConfig("GUI_MODE=0\n");
  Outcome run = Run({"/log", "/efuse", "/w", "/dbgmsg", "10"});
  EXPECT_EQ(run.exitCode, 28);
  // One banner means one pass: without /sptool the run stops after the repair and leaves the rerun
  // to the operator.
  EXPECT_EQ(Count(run.console, kBannerTop), 1u);
  const std::string repair =
      "Must disable NIC selective suspend feature !!!\nDisable selective suspend automatically "
      "...\nPlease run PG tool again\n";
  EXPECT_NE(run.log.find(repair), std::string::npos) << run.log;
  EXPECT_TRUE(EndsWith(run.log,
                       "Error (E_PG_REGISTRY_ERROR): Registry setting error\n"
                       "\n#00 Result = 0x1C" +
                           kRecordEnd))
      << run.log;
  // Two adapters were switched off by the repair and the third was off from the start, which makes
  // three. The loop below shows that the third was restarted as well.
  EXPECT_EQ(Count(Registry(), "\"*SelectiveSuspend\"=\"0\""), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Restarts(Station(), i), 1u) << i;
  }

  // The rerun finds the setting off and goes on to the adapter job, which restarts the adapter
  // once when it leaves programming mode.
  Outcome rerun = Run({"/log", "/efuse", "/w"});
  EXPECT_EQ(rerun.exitCode, 8);  // no CFG file in the folder
  EXPECT_TRUE(EndsWith(rerun.log, "\n#00 Result = 0x08" + kRecordEnd));
  EXPECT_EQ(Restarts(Station(), 0), 2u);
}

TEST_F(AdapterRun, SptoolStartsOverOnceAfterTheRepair) {
  MakeStation({"--adapter", "chip=KVL3330vA,suspend=1"});
  Outcome run = Run({});  // the built-in job: /sptool, /log
  EXPECT_EQ(Count(run.console, kBannerTop), 2u) << run.console;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(EndsWith(run.log, "Patch OK!!!\n\n#00 Result = 0x00" + kRecordEnd)) << run.log;
  // The first pass ends in the repair, but its code 28 (0x1C) must not stay in the log of a run
  // that succeeded on its second pass.
  EXPECT_EQ(run.log.find("0x1C"), std::string::npos);
  EXPECT_NE(Registry().find("\"*SelectiveSuspend\"=\"0\""), std::string::npos);
  // The repair's restart, then the job's when it leaves programming mode.
  EXPECT_EQ(Restarts(Station(), 0), 2u);
}

TEST_F(AdapterRun, SptoolStopsWhenTheSecondPassStillFindsTheClassKeyUnreadable) {
  // A registry store that cannot be read counts as a setting switched off, on every pass.
  MakeStation({"--adapter", "chip=KVL3330vA,suspend=1"});
  // A directory in the file's place makes the store unreadable. The file has to go first, since a
  // directory cannot be created over it.
  std::filesystem::remove(Station() / "registry.reg");
  std::filesystem::create_directories(Station() / "registry.reg");
  Outcome run = Run({"/sptool", "/log", "/efuse", "/w", "/dbgmsg", "10"});
  EXPECT_EQ(run.exitCode, 28) << run.console;
  // Two banners show that starting over happens once. Without that bound, a setting that never
  // reads as repaired would keep the run looping.
  EXPECT_EQ(Count(run.console, kBannerTop), 2u);
  EXPECT_EQ(Count(run.log, "Must disable NIC selective suspend feature !!!\n"), 2u);
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x1C" + kRecordEnd)) << run.log;
  // One restart for each pass's repair. The adapter job, which would add a third, is not reached.
  EXPECT_EQ(Restarts(Station(), 0), 2u);
}

TEST_F(AdapterRun, GuiModeLeavesSelectiveSuspendAlone) {
  MakeStation({"--adapter", "chip=KVL3330vA,suspend=1"});
  WriteUiConfig("GUI_MODE=1\n");
  Outcome run = Run({"/log", "/efuse", "/w"});
  // Code 8 comes from the adapter job, so the run got that far with selective suspend still on.
  EXPECT_EQ(run.exitCode, 8);  // no CFG file in the folder
  EXPECT_NE(Registry().find("\"*SelectiveSuspend\"=\"1\""), std::string::npos);
  // Only the job's own restart when it leaves programming mode; no repair.
  EXPECT_EQ(Restarts(Station(), 0), 1u);
}

// A restart that did not happen leaves the old setting in force: the run does not start over
// as if it had, and fails.
TEST_F(AdapterRun, FailedRestartAfterTheRepairEndsTheRun) {
  MakeStation({"--adapter", "chip=KVL3330vA,suspend=1"});
  // A tool folder without the device console tool beside patch64 (nor on PATH).
  const std::filesystem::path tool = root_.Path() / "bare" / "patch64";
  std::filesystem::create_directories(tool.parent_path());
  const std::filesystem::path built(KV_PATCH64_PATH);
  std::filesystem::copy_file(built, tool);
  // The library is taken from the lib folder next to the one holding the built program, and is put
  // beside the copy. The device console tool is deliberately not copied.
  std::filesystem::copy_file(built.parent_path().parent_path() / "lib" / "libkvldiag.so",
                             tool.parent_path() / "libkvldiag.so");
  // Started directly and not through Run(), because this test needs another program path and a
  // PATH on which the tool cannot be found.
  const ProcessOutcome run =
      RunProcess(tool.string(), {"/sptool", "/log", "/efuse", "/w"}, WorkDir(),
                 {"KVL_SIM=" + Station().string(), "PATH=/nonexistent"}, root_.Path() / "out.txt");
  const std::string log = ReadWholeFile((WorkDir() / "patch.log").string());
  EXPECT_EQ(run.exitCode, 255) << run.output;
  EXPECT_NE(run.output.find("Reset adapter error!\n"), std::string::npos) << run.output;
  // /sptool would normally start a second pass after a repair, so a single banner shows that the
  // failed restart prevented it.
  EXPECT_EQ(Count(run.output, kBannerTop), 1u) << "no second pass";
  EXPECT_EQ(log.find("NicNumber"), std::string::npos) << "no adapter job";
  EXPECT_TRUE(EndsWith(log, "\n#00 Result = 0xFF" + kRecordEnd)) << log;
}

// The station is $KVL_SIM when set, and then it must hold one; only without $KVL_SIM is the
// default station made in ./sim.
TEST_F(AdapterRun, NamedStationMustExist) {
  // Tries a folder that does not exist and then one that exists but is empty. Both must be refused
  // in the same way.
  for (const bool folderExists : {false, true}) {
    std::filesystem::remove_all(Station());
    if (folderExists) {
      std::filesystem::create_directories(Station());
    }
    WriteUiConfig("GUI_MODE=0\n");
    Outcome run = Run({"/log", "/efuse", "/w"});
    EXPECT_EQ(run.exitCode, 21) << run.console;
    EXPECT_NE(run.errors.find("KVL_SIM names " + Station().string() +
                              ", which holds no emulated station"),
              std::string::npos)
        << run.errors;
    EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x15" + kRecordEnd)) << run.log;
    // The refusal must leave nothing behind: no station made in the named folder, and no default
    // one in the working folder to run on instead.
    EXPECT_FALSE(std::filesystem::exists(Station() / "station.json"));
    EXPECT_FALSE(std::filesystem::exists(WorkDir() / "sim"));
  }
}

// A host profile that cannot be parsed is named with its place and problem, as a broken
// station description is, instead of passing for an unsupported system.
TEST_F(AdapterRun, BrokenHostProfileIsNamed) {
  MakeStation({"--adapter", "chip=KVL3330vA"});
  WriteUiConfig("GUI_MODE=0\n");
  const std::string hostFile = (Station() / "host.json").string();
  root_.Write("st/host.json", "{\n  \"windows64\": true,\n}\n");
  Outcome run = Run({"/log", "/efuse", "/w"});
  EXPECT_EQ(run.exitCode, 11);
  EXPECT_NE(run.console.find(hostFile + ": not valid JSON (line 3, column 1)\n"), std::string::npos)
      << run.console;
  // Exit code 11 is also what an unsupported system gives, so only the messages tell the two
  // apart.
  EXPECT_EQ(run.console.find("Not Support This OS"), std::string::npos) << run.console;
}

}  // namespace KV_UNITY_ID
