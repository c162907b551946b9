// What a script reads from patch64: the exit code and the result record of runs whose adapter
// was refused, failed, or ran a register command, through the real
// patch64 on kvsim stations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process_run.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

// Checks that the exit code of patch64 agrees with the result record at the end of patch.log. Each
// ExitCase describes the adapters, an optional fault, the command line and the expected results;
// the one test body builds the station with kvsim, adds the fault, runs patch64 and compares. The
// station lies outside the working directory and reaches patch64 through KVL_SIM.
const std::string kRecordEnd = "\n" + std::string(73, '*') + "\n\n";

struct ExitCase {
  const char* name;
  // The order counts: the first entry becomes adapter 0, which is #00 in the record.
  std::vector<std::string> adapters;  // kvsim SPECs
  const char* fault;                  // kvsim fault on adapter 0; empty: none
  std::vector<std::string> arguments;
  // Decimal form of the first adapter's result: 103 is 0x67. With /all and results 0x67 and 0x0C
  // the run must still exit with 103.
  int exitCode;
  const char* record;   // the record's lines before the asterisks
  const char* console;  // a part of the console output
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExitCase; a failure then shows the case name instead of raw bytes.
void PrintTo(const ExitCase& c, std::ostream* out) {
  *out << c.name;
}

class ExitCodes : public ::testing::TestWithParam<ExitCase> {
 protected:
  std::filesystem::path WorkDir() const { return root_.Path() / "x64"; }
  std::filesystem::path Station() const { return root_.Path() / "st"; }

  // Runs in the root folder, so callers pass the station path in full. A failed ASSERT_ ends only
  // this helper, not the test.
  void Kvsim(const std::vector<std::string>& arguments) {
    const ProcessOutcome made =
        RunProcess(KV_KVSIM_PATH, arguments, root_.Path(), {}, root_.Path() / "kvsim.txt");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  TempDir root_;
};

TEST_P(ExitCodes, ScriptsCanTrustTheExitCode) {
  const ExitCase& c = GetParam();
  std::filesystem::create_directories(WorkDir());
  root_.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
  std::vector<std::string> init{"init", Station().string()};
  // Adds one --adapter pair for each spec, all in a single init call, so that the adapters belong
  // to the same station.
  for (const std::string& spec : c.adapters) {
    init.insert(init.end(), {"--adapter", spec});
  }
  Kvsim(init);
  // Comes after init, because a fault is added to a station that already exists.
  if (*c.fault != '\0') {
    Kvsim({"fault", Station().string(), "0", c.fault});
  }
  // The station is not in x64/sim, so without KVL_SIM the run would not work on the adapters of
  // this case.
  const ProcessOutcome run =
      RunProcess(Patch64Program(), c.arguments, WorkDir(), {"KVL_SIM=" + Station().string()},
                 root_.Path() / "out.txt");
  const std::string log = ReadPatch64Text(WorkDir() / "patch.log");
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  const std::string record = std::string(c.record) + kRecordEnd;
  // Compares the end of the log only, whatever stands before it. The length test keeps the
  // unsigned subtraction from wrapping when the log is shorter than the record, for example empty.
  EXPECT_TRUE(log.size() >= record.size() &&
              log.compare(log.size() - record.size(), record.size(), record) == 0)
      << log;
  EXPECT_NE(run.output.find(c.console), std::string::npos) << run.output;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Runs, ExitCodes, ::testing::Values(
    ExitCase{"RefusedAdapter", {"chip=KVL3330vC,tested=foreign"}, "",
             {"/log", "/efuse", "/w"}, 12, "\n#00 Result = 0x0C",
             "Default Efuse Format Mismatch... !!!\n"},
    ExitCase{"CopyFromAMissingEeprom", {"chip=KVL3330vA"}, "",
             {"/log", "/efuse", "/w", "/effreep", "/dbgmsg", "10"}, 103, "\n#00 Result = 0x67",
             "EEPROM does not exist!!!\n"},
    ExitCase{"FirstFailingAdapterOfAll", {"chip=KVL3330vA", "chip=KVL3330vC,tested=foreign"}, "",
             {"/log", "/efuse", "/w", "/effreep", "/all"}, 103,
             "\n#00 Result = 0x67\n#01 Result = 0x0C", "Current select card #1"},
    ExitCase{"FlowRefusedByTheChip", {"chip=KVL3320BPU"}, "",
             {"/log", "/flash", "/wr", "image.iso", "/#", "0"}, 17, "\n#00 Result = 0x11",
             "PG Flash is not supported in this chip!!!\n"},
    ExitCase{"RegisterCommandRan", {"chip=KVL3330vC"}, "",
             {"/log", "/#", "0", "/rreg", "1", "E612", "2"}, 5, "\n#00 Result = 0x05",
             "Value = \n0x30 0x5C \n"},
    ExitCase{"RegisterTransferFailed", {"chip=KVL3330vC"},
             "transfer,dir=read,space=pla,addr=E0C0,count=ever",
             {"/log", "/#", "0", "/rreg", "1", "E0C0", "2"}, 255, "\n#00 Result = 0xFF",
             "Read register failed: Type(0x01), Offset(0xE0C0)\n"},
    ExitCase{"LedBlinkWithoutAdapterNumber", {"chip=KVL3330vC"}, "",
             {"/log", "/idnt"}, 2, "\n#00 Result = 0x02", "Please select one NIC adapter.\n"},
    ExitCase{"DebugModeWithoutAdapterNumber", {"chip=KVL3330vC"}, "",
             {"/log", "/kvndbg"}, 2, "\n#00 Result = 0x02", "Please select one NIC adapter.\n"},
    ExitCase{"ListingRan", {"chip=KVL3330vC"}, "",
             {"/log", "/s"}, 5, "\n\n#00 Result = 0x05", ""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace KV_UNITY_ID
