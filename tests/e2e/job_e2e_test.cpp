// The adapter job as an operator runs it: patch64 in <station>/x64 on an emulated station made
// with kvsim in its sim folder, with the device console tool beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/efuse_audit_check.h"
#include "tests/support/process_run.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

const std::string kRecordEnd = "\n" + std::string(73, '*') + "\n\n";

struct Outcome {
  int exitCode = -1;
  std::string console;
  std::string log;
};

class JobE2e : public ::testing::Test {
 protected:
  std::filesystem::path WorkDir() const { return station_.Path() / "x64"; }

  // A station of `specs` in x64/sim, where patch64 finds it, and the UI configuration above.
  void MakeStation(const std::vector<std::string>& specs) {
    std::filesystem::create_directories(WorkDir());
    station_.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
    std::vector<std::string> arguments{"init", "sim"};
    for (const std::string& spec : specs) {
      arguments.push_back("--adapter");
      arguments.push_back(spec);
    }
    ASSERT_EQ(
        RunProcess(KV_KVSIM_PATH, arguments, WorkDir(), {}, station_.Path() / "kvsim.txt").exitCode,
        0);
  }

  Outcome Run(const std::vector<std::string>& arguments) {
    const ProcessOutcome run =
        RunProcess(Patch64Program(), arguments, WorkDir(), {}, station_.Path() / "console.txt");
    ExpectNoEfuseViolations(WorkDir() / "sim");
    return {run.exitCode, run.output, ReadPatch64Text(WorkDir() / "patch.log")};
  }

  // The restarts the device console tool made of adapter `n`.
  uint64_t Restarts(int n) const {
    std::ifstream file(WorkDir() / "sim" / "adapters" / std::to_string(n) / "restart.count",
                       std::ios::binary);
    uint64_t count = 0;
    file.read(reinterpret_cast<char*>(&count), sizeof count);
    return file ? count : 0;
  }

  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  static bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  TempDir station_;
};

TEST_F(JobE2e, ReadRegisterOfTheSecondAdapter) {
  MakeStation({"chip=KVL3320B,hub=1,port=1", "chip=KVL3330vC,hub=1,port=2"});
  const Outcome run = Run({"/#", "1", "/rreg", "1", "E612", "2", "/log"});
  EXPECT_EQ(run.exitCode, 5);
  const char* block =
      "Read register: Type(0x01), Offset(0xE612), Bytes(0x02)\nValue = \n0x30 0x5C \n";
  EXPECT_TRUE(Contains(run.console, block)) << run.console;
  EXPECT_TRUE(Contains(run.log, block)) << run.log;
  // Only the selected adapter has a record line.
  EXPECT_TRUE(EndsWith(run.log, "\n#01 Result = 0x05" + kRecordEnd)) << run.log;
  EXPECT_FALSE(Contains(run.log, "#00 Result")) << run.log;
}

// Live registers belong to the process that opened the adapter (the read-back within one run
// is tested with the job itself); here both commands show their blocks and end with 5.
TEST_F(JobE2e, PhyCommandsShowTheirBlocks) {
  MakeStation({"chip=KVL3330BvA"});
  const Outcome write = Run({"/#", "0", "/wregphy", "A000", "B400", "1800", "/log"});
  EXPECT_EQ(write.exitCode, 5) << write.console;
  const char* written =
      "Write GPHY register: Base Address(0xA000), Offset(0xB400)\nValue = 0x1800 \n";
  EXPECT_TRUE(Contains(write.console, written)) << write.console;
  EXPECT_TRUE(Contains(write.log, written)) << write.log;
  EXPECT_TRUE(EndsWith(write.log, "\n#00 Result = 0x05" + kRecordEnd)) << write.log;

  const Outcome read = Run({"/#", "0", "/rregphy", "A000", "B400", "/log"});
  EXPECT_EQ(read.exitCode, 5);
  EXPECT_TRUE(Contains(read.console,
                       "Read GPHY register: Base Address(0xA000), Offset(0xB400)\nValue = 0x"))
      << read.console;
}

TEST_F(JobE2e, DisableEnableRestartsTheAdapterWithTheDeviceConsoleTool) {
  MakeStation({"chip=KVL3330vC,hub=1,port=1", "chip=KVL3330vC,hub=1,port=2"});
  const Outcome run = Run({"/#", "1", "/rest", "/log"});
  EXPECT_EQ(run.exitCode, 5) << run.console;
  EXPECT_TRUE(Contains(run.console, "Disable/Enable Nic\n"));
  EXPECT_EQ(Restarts(1), 1u);
  EXPECT_EQ(Restarts(0), 0u);
}

TEST_F(JobE2e, HardResetAndTheAdapterComesBack) {
  MakeStation({"chip=KVL3330vC"});
  const Outcome reset = Run({"/#", "0", "/hardrst", "/log"});
  EXPECT_EQ(reset.exitCode, 5);
  EXPECT_TRUE(Contains(reset.console, "Hard Reset\n")) << reset.console;
  EXPECT_TRUE(EndsWith(reset.log, "\n#00 Result = 0x05" + kRecordEnd)) << reset.log;
  const Outcome after = Run({"/#", "0", "/rreg", "1", "E612", "2"});
  EXPECT_EQ(after.exitCode, 5);
  EXPECT_TRUE(Contains(after.console, "Value = \n0x30 0x5C \n")) << after.console;
}

// Flash writing on every adapter runs one thread per adapter; each thread's result reaches the
// record. Chips without flash support end with E_PG_NOT_SUPPORT_MODE; the chip that can carry a
// flash has none fitted (E_PG_FLASH_NOT_SUPPORT).
TEST_F(JobE2e, ParallelFlashJobRecordsEveryAdapter) {
  MakeStation({"chip=KVL3320BPU,hub=1,port=1", "chip=KVL3330vC,hub=1,port=2",
               "chip=KVL3320BPU,hub=1,port=3"});
  const Outcome run = Run({"/log", "/flash", "/wr", "image.iso", "/all", "/dbgmsg", "10"});
  EXPECT_EQ(run.exitCode, 17) << run.console;
  EXPECT_TRUE(Contains(run.console, " --- Parallel ---\n")) << run.console;
  EXPECT_TRUE(Contains(run.console, "Total Spent Time: ")) << run.console;
  EXPECT_TRUE(
      EndsWith(run.log, "\n#00 Result = 0x11\n#01 Result = 0x23\n#02 Result = 0x11" + kRecordEnd))
      << run.log;
}

TEST_F(JobE2e, DebugCommandRecordsItsCode) {
  MakeStation({"chip=KVL3330vC"});
  const Outcome run = Run({"/#", "0", "/kvndbg", "/log"});
  EXPECT_EQ(run.exitCode, 16);
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x10" + kRecordEnd)) << run.log;
}

}  // namespace KV_UNITY_ID
