// /vidpid given again with the values the adapter already holds burns (or writes) nothing,
// on the eFuse and the EEPROM, on chips that take their USB identity through the mailbox
// record and on chips that take it in the identity registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

// Where one run writes and how patch64 is told to go there. The file is a name inside the emulated
// adapter's folder, and the arguments go first on the command line, ahead of those that Run adds.
struct Medium {
  const char* file;
  std::vector<std::string> arguments;
};

// One parameter set for the VidPid tests. The adapter string is handed unchanged to kvsim after
// --adapter, and the name becomes the test's suffix, so it must be unique and hold only characters
// GoogleTest accepts in test names.
struct Case {
  const char* name;
  const char* adapter;
  Medium medium;
};

class VidPid : public ::testing::TestWithParam<Case> {
 protected:
  // Builds a fresh station with one adapter for each test. The config file goes in the root, one
  // level above the x64 folder patch64 runs in. A failed assertion here keeps the test body from
  // running.
  void SetUp() override {
    std::filesystem::create_directories(Work());
    root_.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
    const ProcessOutcome made =
        RunProcess(KV_KVSIM_PATH, {"init", Station().string(), "--adapter", GetParam().adapter},
                   root_.Path(), {}, root_.Path() / "kvsim.txt");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  std::filesystem::path Station() const { return root_.Path() / "st"; }
  std::filesystem::path Work() const { return root_.Path() / "x64"; }

  // Puts the values last, since they belong to /vidpid. For the eFuse case the line becomes /efuse
  // /# 0 /dbgmsg 10 /vidpid 3A7E 1234. KVL_SIM points the run at the station, which lies outside
  // the working folder.
  ProcessOutcome Run(const std::vector<std::string>& values) {
    std::vector<std::string> arguments = GetParam().medium.arguments;
    arguments.insert(arguments.end(), {"/#", "0", "/dbgmsg", "10", "/vidpid"});
    arguments.insert(arguments.end(), values.begin(), values.end());
    return RunProcess(Patch64Program(), arguments, Work(), {"KVL_SIM=" + Station().string()},
                      root_.Path() / "out.txt");
  }

  // Reads the whole image anew on each call, so a copy taken before a run can be compared with one
  // taken after it. A file that cannot be opened gives an empty vector, not an error.
  Bytes Content() const {
    std::ifstream file(Station() / "adapters/0" / GetParam().medium.file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
  }

  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++n;
    }
    return n;
  }

  TempDir root_;
};

TEST_P(VidPid, SameValuesThreeTimesWriteOnce) {
  const Bytes blank = Content();
  const ProcessOutcome first = Run({"3A7E", "1234"});
  ASSERT_EQ(first.exitCode, 0) << first.output;
  const Bytes written = Content();
  // Without this check, a run that wrote nothing at all would also pass the comparisons below.
  EXPECT_NE(written, blank) << "the first run writes the VID and the PID";
  for (int again = 0; again < 2; ++again) {
    SCOPED_TRACE(again);
    const ProcessOutcome run = Run({"3A7E", "1234"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // One message for the VID and one for the PID, so a count of 2 means both were found
    // unchanged.
    EXPECT_EQ(Count(run.output, " Same VID/PID exist!!!\n"), 2u) << run.output;
    EXPECT_EQ(Content(), written) << run.output;
  }
}

// A new PID alone is written once; the VID it leaves is still the same.
TEST_P(VidPid, ChangedPidIsWrittenOnceAndTheVidStays) {
  ASSERT_EQ(Run({"3A7E", "1234"}).exitCode, 0);
  const ProcessOutcome changed = Run({"3A7E", "5678"});
  ASSERT_EQ(changed.exitCode, 0) << changed.output;
  // Only the VID matches here: 3A7E is held already, while the PID goes from 1234 to 5678.
  EXPECT_EQ(Count(changed.output, " Same VID/PID exist!!!\n"), 1u) << changed.output;
  const Bytes written = Content();
  const ProcessOutcome again = Run({"3A7E", "5678"});
  EXPECT_EQ(again.exitCode, 0) << again.output;
  EXPECT_EQ(Count(again.output, " Same VID/PID exist!!!\n"), 2u) << again.output;
  EXPECT_EQ(Content(), written);
  // Going back to 1234 counts as a change, because the comparison must be with the value now in
  // force, not with one held earlier.
  const ProcessOutcome back = Run({"3A7E", "1234"});
  EXPECT_EQ(back.exitCode, 0) << back.output;
  EXPECT_EQ(Count(back.output, " Same VID/PID exist!!!\n"), 1u) << "the old PID is not held";
}

// A CFG run leaves VID and PID in one mailbox block; /vidpid with the same values finds them
// there.
TEST(VidPidMailbox, MergedBlockHoldsBothValues) {
  struct Place {
    const char* name;
    const char* adapter;
    const char* file;
    size_t at;  // where the records begin
    std::vector<std::string> arguments;
  };
  const Place places[] = {
      {"efuse", "chip=KVL3320BPU", "efuse.bin", 0, {"/efuse"}},
      {"eeprom", "chip=KVL3320BPU,eeprom=93c66", "eeprom.bin", 8, {"/eeprom", "/93c66"}},
  };
  const Bytes merged = {0x27, 0xEA, 0x08, 0x7E, 0x3A, 0x34, 0x12, 0x50, 0xC0, 0x8F, 0x00};
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    TempDir root;
    std::filesystem::create_directories(root.Path() / "x64");
    root.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
    const std::filesystem::path station = root.Path() / "st";
    ASSERT_EQ(RunProcess(KV_KVSIM_PATH, {"init", station.string(), "--adapter", p.adapter},
                         root.Path(), {}, root.Path() / "kvsim.txt")
                  .exitCode,
              0);
    const std::filesystem::path file = station / "adapters/0" / p.file;
    Bytes content;
    {
      // The inner scope closes the reader before the same file is opened for writing.
      std::ifstream in(file, std::ios::binary);
      content.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The EEPROM case needs these eight bytes at offsets 0 to 7, ahead of the records; the eFuse
    // case has its records from offset 0.
    if (p.at == 8) {
      const Bytes container = {0x29, 0x81, 0x02, 0xCB, 0x5E, 0x00, 0x00, 0x01};
      std::copy(container.begin(), container.end(), content.begin());
    }
    // Overwrites in place and does not grow the vector, so the image must already reach past the
    // block: eleven bytes at offset 8 end at offset 18.
    std::copy(merged.begin(), merged.end(), content.begin() + static_cast<long>(p.at));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before patch64 starts.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()),
               static_cast<std::streamsize>(content.size()));
    std::vector<std::string> arguments = p.arguments;
    arguments.insert(arguments.end(), {"/#", "0", "/dbgmsg", "10", "/vidpid", "3A7E", "1234"});
    const ProcessOutcome run = RunProcess(Patch64Program(), arguments, root.Path() / "x64",
                                          {"KVL_SIM=" + station.string()}, root.Path() / "out.txt");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(" Same VID/PID exist!!!\n"), std::string::npos) << run.output;
    // The message alone could come from one value while the other is written, so the write message
    // must be absent and the image below must equal the prepared one byte for byte.
    EXPECT_EQ(run.output.find(" Write VID/PID to "), std::string::npos) << run.output;
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), content) << run.output;
  }
}

const Medium kEfuse{"efuse.bin", {"/efuse"}};
const Medium kEeprom93c66{"eeprom.bin", {"/eeprom", "/93c66"}};
const Medium kEeprom93c56{"eeprom.bin", {"/eeprom", "/93c56"}};

// Both VidPid tests run for each of the four cases, pairing either kind of chip with either
// medium.
INSTANTIATE_TEST_SUITE_P(
    MailboxAndRegisterChips, VidPid,
    ::testing::Values(Case{"MailboxEfuse", "chip=KVL3320BPU", kEfuse},
                      Case{"MailboxEeprom", "chip=KVL3320BPU,eeprom=93c66", kEeprom93c66},
                      Case{"RegisterEfuse", "chip=KVL3330vA,ic=7", kEfuse},
                      Case{"RegisterEeprom", "chip=KVL3330AM,eeprom=93c56", kEeprom93c56}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
