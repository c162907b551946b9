// The Windows edition's host checks on Wine's own services: the Windows version and the network
// adapter class key are set up for real in the Wine prefix with reg.exe, as they stand in a
// station's Windows; the emulated adapter is restarted by devcon64.exe beside patch64.exe.
// Runs when KV_PATCH64 names patch64.exe and KV_PATCH64_RUNNER the Wine loader.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

const std::string kRecordEnd = "\n" + std::string(73, '*') + "\n\n";
// The instance of kvsim's default adapter in the prefix's network adapter class key.
const std::string kInstanceKey =
    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0000";
// Wine's Windows version for patch64.exe alone.
const std::string kVersionKey = "HKCU\\Software\\Wine\\AppDefaults\\patch64.exe";

struct Outcome {
  int exitCode = -1;
  std::string console;
  std::string log;
};

class WineHost : public ::testing::Test {
 protected:
  void SetUp() override {
    const Program patch64 = Patch64Program();
    if (!patch64.windowsEdition || patch64.command.size() < 2) {
      GTEST_SKIP() << "runs when KV_PATCH64 names patch64.exe and KV_PATCH64_RUNNER Wine";
    }
    wine_ = patch64.command.front();
    std::filesystem::create_directories(root_.Path() / "x64");
    root_.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
    const ProcessOutcome made =
        RunProcess(KV_KVSIM_PATH, {"init", Station().string(), "--adapter", "chip=KVL3330vA"},
                   root_.Path(), {}, root_.Path() / "kvsim.txt");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  // The prefix as the Wine stage sets it up: the setting off, Wine's own version.
  void TearDown() override {
    if (!wine_.empty()) {
      Reg({"add", kInstanceKey, "/v", "*SelectiveSuspend", "/d", "0", "/f"});
      RunProcess(Program(wine_), {"reg", "delete", kVersionKey, "/f"}, root_.Path(), {},
                 root_.Path() / "reg.txt");
    }
  }

  std::filesystem::path Station() const { return root_.Path() / "st"; }

  // reg.exe with `arguments` in the prefix; its output.
  std::string Reg(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"reg"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ProcessOutcome run =
        RunProcess(Program(wine_), command, root_.Path(), {}, root_.Path() / "reg.txt");
    EXPECT_EQ(run.exitCode, 0) << arguments.front() << "\n" << run.output << run.errors;
    return run.output;
  }

  Outcome Run(const std::vector<std::string>& arguments) {
    const ProcessOutcome run =
        RunProcess(Patch64Program(), arguments, root_.Path() / "x64",
                   {"KVL_SIM=" + Station().string()}, root_.Path() / "out.txt");
    return {run.exitCode, run.output, ReadPatch64Text(root_.Path() / "x64" / "patch.log")};
  }

  uint64_t Restarts() const {
    std::ifstream file(Station() / "adapters/0/restart.count", std::ios::binary);
    uint64_t count = 0;
    file.read(reinterpret_cast<char*>(&count), sizeof count);
    return file ? count : 0;
  }

  static bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  std::string wine_;
  TempDir root_;
};

// The line of the *SelectiveSuspend value in reg.exe's listing of the instance key.
std::string SuspendLine(const std::string& listing) {
  const size_t at = listing.find("*SelectiveSuspend");
  if (at == std::string::npos) {
    return "";
  }
  std::string line = listing.substr(at, listing.find('\n', at) - at);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  return line;
}

TEST_F(WineHost, SelectiveSuspendIsSwitchedOffInTheRegistryAndTheRunAsksForARerun) {
  Reg({"add", kInstanceKey, "/v", "*SelectiveSuspend", "/d", "1", "/f"});
  const Outcome run = Run({"/log", "/efuse", "/w", "/dbgmsg", "10"});
  EXPECT_EQ(run.exitCode, 28) << run.console;
  EXPECT_NE(run.log.find("Must disable NIC selective suspend feature !!!\nDisable selective "
                         "suspend automatically ...\nPlease run PG tool again\n"),
            std::string::npos)
      << run.log;
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x1C" + kRecordEnd)) << run.log;
  EXPECT_EQ(SuspendLine(Reg({"query", kInstanceKey})), "*SelectiveSuspend    REG_SZ    0");
  EXPECT_EQ(Restarts(), 1u) << "restarted by devcon64.exe";

  // The rerun finds the setting off and goes on to the adapter job (no CFG in the folder).
  const Outcome rerun = Run({"/log", "/efuse", "/w"});
  EXPECT_EQ(rerun.exitCode, 8) << rerun.console;
  EXPECT_TRUE(EndsWith(rerun.log, "\n#00 Result = 0x08" + kRecordEnd)) << rerun.log;
  EXPECT_EQ(Restarts(), 2u) << "the job's restart when it leaves programming mode";
}

TEST_F(WineHost, WindowsVersionComesFromTheSystem) {
  Reg({"add", kVersionKey, "/v", "Version", "/d", "win2k", "/f"});
  const Outcome old = Run({"/log", "/efuse", "/w", "/dbgmsg", "10"});
  EXPECT_EQ(old.exitCode, 11) << old.console;
  EXPECT_NE(old.log.find(" Not Support This OS! \nError (E_PG_OS_NOT_SUPPORT): OS not support\n"),
            std::string::npos)
      << old.log;
  EXPECT_TRUE(EndsWith(old.log, "\n#00 Result = 0x0B" + kRecordEnd)) << old.log;

  Reg({"add", kVersionKey, "/v", "Version", "/d", "win10", "/f"});
  const Outcome current = Run({"/log", "/efuse", "/w"});
  EXPECT_EQ(current.exitCode, 8) << current.console;
  EXPECT_TRUE(EndsWith(current.log, "\n#00 Result = 0x08" + kRecordEnd)) << current.log;
}

}  // namespace KV_UNITY_ID
