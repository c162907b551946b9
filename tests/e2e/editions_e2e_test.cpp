// The two editions side by side: the Windows edition (KV_PATCH64, run under KV_PATCH64_RUNNER)
// and this build's Linux patch64 run the same job on twin stations, made by kvsim from the same
// adapter description, and must leave the same eFuse image, exit code, record and CFG behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/efuse_audit_check.h"
#include "tests/support/process_run.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

struct TwinCase {
  const char* name;
  const char* spec;     // kvsim SPEC of the one adapter
  const char* cfgFile;  // CFG laid beside patch64; empty: none
  std::vector<std::string> arguments;
};

void PrintTo(const TwinCase& c, std::ostream* out) {
  *out << c.name;
}

const char* const kCfg =
    "NODEID = 02 4B 56 00 00 10\n"
    "MDISWAP = 01\n"
    "VERSION_INFO = 1.019\n";

// The adapter job's part of a log: before it stand the host's facts and the program's name,
// which differ between the editions.
std::string JobPart(const std::string& log) {
  const size_t job = log.find("*** NicNumber = ");
  return job == std::string::npos ? log : log.substr(job);
}

// What one edition left behind.
struct Result {
  int exitCode = -1;
  std::string log;
  std::string cfg;
  std::string fuses;
};

class TwinStations : public ::testing::TestWithParam<TwinCase> {
 protected:
  void SetUp() override {
    if (!WindowsEditionUnderTest()) {
      GTEST_SKIP() << "runs when KV_PATCH64 names the Windows edition's patch64.exe";
    }
  }

  // Lays out <edition>/x64 with the CFG and <edition>/st with the station, runs `program` there.
  Result RunEdition(const std::string& edition, const Program& program) {
    const TwinCase& c = GetParam();
    const std::filesystem::path work = root_.Path() / edition / "x64";
    const std::filesystem::path station = root_.Path() / edition / "st";
    std::filesystem::create_directories(work);
    root_.Write(edition + "/KvPGtoolUI.cfg", "GUI_MODE=0\n");
    if (*c.cfgFile != '\0') {
      root_.Write(edition + "/x64/" + c.cfgFile, kCfg);
    }
    const ProcessOutcome made =
        RunProcess(KV_KVSIM_PATH, {"init", station.string(), "--adapter", c.spec}, root_.Path(), {},
                   root_.Path() / "kvsim.txt");
    EXPECT_EQ(made.exitCode, 0) << made.output;
    const ProcessOutcome run =
        RunProcess(program, c.arguments, work, {"KVL_SIM=" + station.string()},
                   root_.Path() / (edition + ".txt"));
    ExpectNoEfuseViolations(station);
    Result result;
    result.exitCode = run.exitCode;
    result.log = AsWritten(program, ReadWholeFile((work / "patch.log").string()));
    if (*c.cfgFile != '\0') {
      result.cfg = AsWritten(program, ReadWholeFile((work / c.cfgFile).string()));
    }
    result.fuses = ReadWholeFile((station / "adapters/0/efuse.bin").string());
    return result;
  }

  TempDir root_;
};

TEST_P(TwinStations, BothEditionsBurnTheSameEfuseImage) {
  const Result linux = RunEdition("linux", Program(KV_PATCH64_PATH));
  const Result windows = RunEdition("windows", Patch64Program());
  ASSERT_FALSE(linux.fuses.empty());
  EXPECT_EQ(linux.exitCode, 0) << linux.log;
  EXPECT_EQ(windows.exitCode, linux.exitCode) << windows.log;
  EXPECT_TRUE(windows.fuses == linux.fuses) << "the eFuse images differ";
  EXPECT_EQ(JobPart(windows.log), JobPart(linux.log));
  EXPECT_EQ(windows.cfg, linux.cfg);
}

const std::vector<std::string> kCfgWrite{"/efuse", "/w", "/#", "0", "/log", "/dbgmsg", "30"};

INSTANTIATE_TEST_SUITE_P(
    Jobs, TwinStations,
    ::testing::Values(TwinCase{"BuiltInJob", "chip=KVL3330vA", "", {}},
                      TwinCase{"ByteChipCfg", "chip=KVL3330vA,ic=7", "EF3330vA.cfg", kCfgWrite},
                      TwinCase{"DwordChipCfg", "chip=KVL3360", "EF3360.cfg", kCfgWrite}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
