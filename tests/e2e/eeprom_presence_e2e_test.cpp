// patch64 on kvsim stations with an EEPROM: the presence check of the adapter job probes the
// part through the emulated controller and leaves the stored content as it was; faults set with
// kvsim act in the run.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

// Checks what patch64 does with an EEPROM before any CFG is written to it: the part is found, does
// not respond to writes, or was not named on the command line. Each test creates a station with
// kvsim, fills the image with a known pattern, runs patch64 once and looks for the expected trace,
// message or result code. The image must then equal the pattern, so a probe that leaves its test
// value behind is noticed.
const std::string kRecordEnd = "\n" + std::string(73, '*') + "\n\n";

struct Outcome {
  int exitCode = -1;
  std::string console;
  std::string log;
};

class EepromPresence : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.Path() / "x64");
    root_.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
  }

  std::filesystem::path Station() const { return root_.Path() / "st"; }
  std::filesystem::path Image() const { return Station() / "adapters" / "0" / "eeprom.bin"; }

  void Kvsim(const std::vector<std::string>& arguments) {
    ProcessOutcome run =
        RunProcess(KV_KVSIM_PATH, arguments, root_.Path(), {}, root_.Path() / "kvsim.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }

  // The station is passed in KVL_SIM, and patch.log is read from the working directory once the
  // process has ended.
  Outcome Run(const std::vector<std::string>& arguments) {
    const std::filesystem::path work = root_.Path() / "x64";
    ProcessOutcome run = RunProcess(Patch64Program(), arguments, work,
                                    {"KVL_SIM=" + Station().string()}, root_.Path() / "out.txt");
    return {run.exitCode, run.output, ReadPatch64Text(work / "patch.log")};
  }

  // A different byte everywhere, written into the part's image as a test may between runs.
  std::vector<char> FillImage() {
    const auto size = static_cast<size_t>(std::filesystem::file_size(Image()));
    std::vector<char> bytes(size);
    for (size_t i = 0; i < size; ++i) {
      // As 7 is odd, the low byte takes 256 different values before it repeats: 3, 10, 17 and so
      // on to 255 at i = 36, then 6. A byte written back to a wrong place nearby therefore shows
      // up.
      bytes[i] = static_cast<char>(i * 7 + 3);
    }
    // The in flag keeps the file from being truncated; kvsim must have created it before.
    std::ofstream(Image(), std::ios::binary | std::ios::in).write(bytes.data(), bytes.size());
    return bytes;
  }
  std::vector<char> ReadImage() const {
    std::ifstream file(Image(), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), {});
  }

  static bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  TempDir root_;
};

TEST_F(EepromPresence, FoundPartIsLeftAsItWasAndTheRunGoesOnToTheFlow) {
  Kvsim({"init", Station().string(), "--adapter", "chip=KVL3360,eeprom=93c56"});
  const std::vector<char> before = FillImage();
  Outcome run = Run({"/eeprom", "/log", "/dbgmsg", "18"});
  EXPECT_NE(run.log.find("#0 CheckEepromExist ====>"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("Check Component Failed"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("#0 ProgramEeprom ====>"), std::string::npos) << run.log;
  // The filled image is no content the flow can write over: it fails and changes nothing.
  EXPECT_FALSE(EndsWith(run.log, "\n#00 Result = 0x00" + kRecordEnd)) << run.log;
  EXPECT_EQ(ReadImage(), before);
}

TEST_F(EepromPresence, PartThatTakesNoWriteIsNotThere) {
  Kvsim({"init", Station().string(), "--adapter", "chip=KVL3360,eeprom=twsi256"});
  // Writes to word 0 never take effect, so the probe cannot read back what it wrote. FillImage
  // still works, because it writes the file itself and not through the emulated controller.
  Kvsim({"fault", Station().string(), "0", "eeprom-lost,word=0,count=ever"});
  const std::vector<char> before = FillImage();
  Outcome run = Run({"/eeprom", "/log"});
  EXPECT_NE(run.log.find("Check Component Failed !!!\n"), std::string::npos) << run.log;
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x67" + kRecordEnd)) << run.log;
  EXPECT_EQ(ReadImage(), before);
}

TEST_F(EepromPresence, GigabitPartMustBeNamedForAnEepromRun) {
  Kvsim({"init", Station().string(), "--adapter", "chip=KVL3330AM,eeprom=93c56"});
  const std::vector<char> before = FillImage();
  // The station does have a 93c56, but no option names it, so the run must stop with 0x60 and
  // leave the content alone.
  Outcome run = Run({"/eeprom", "/log"});
  EXPECT_NE(run.console.find("Please Assign EEPROM Type (Using /93c46, /93c56 or /93c66).\n"),
            std::string::npos)
      << run.console;
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x60" + kRecordEnd)) << run.log;
  EXPECT_EQ(ReadImage(), before);
}

}  // namespace KV_UNITY_ID
