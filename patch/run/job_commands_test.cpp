#include "patch/run/job_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diaglib/sim/emulator.h"
#include "patch/base/result_codes.h"
#include "patch/device/gphy_access.h"
#include "tests/support/job_run.h"
#include "tests/support/scoped_env.h"

namespace KV_UNITY_ID {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The register read of /rreg shows the chip's own bytes, eight to a line, on the console and
// in the log, and the job ends with E_PG_COMMAND_OTHER.
TEST(JobCommands, ReadRegisterShowsTheChipBytes) {
  struct Case {
    std::vector<std::string> options;
    uint16_t address;
    size_t bytes;
  };
  const Case cases[] = {
      {{"/#", "1", "/rreg", "1", "E612", "2", "/log"}, 0xE612, 2},
      {{"/#", "1", "/rreg", "1", "E610", "4"}, 0xE610, 4},
      {{"/#", "1", "/rreg", "1", "E600", "A"}, 0xE600, 10},
  };
  for (const Case& c : cases) {
    JobRun run({"chip=KVL3320B,hub=1,port=1", "chip=KVL3330vC,hub=1,port=2"});
    ASSERT_EQ(run.Run(c.options), uint32_t{E_PG_COMMAND_OTHER}) << c.options[4];
    const std::vector<uint8_t> chip = run.Peek(1, kvsim::Space::kPla, c.address, c.bytes);
    char header[96];
    std::snprintf(header, sizeof header,
                  "Read register: Type(0x01), Offset(0x%04X), Bytes(0x%02zX)\n", c.address,
                  c.bytes);
    std::string expected = std::string(header) + "Value = ";
    for (size_t i = 0; i < chip.size(); ++i) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X ", chip[i]);
      if (i % 8 == 0) {
        expected += '\n';
      }
      expected.append(byte);
    }
    expected += "\n";
    EXPECT_TRUE(Contains(run.Console(), expected)) << run.Console();
    EXPECT_TRUE(Contains(run.Log(), expected)) << run.Log();
  }
}

TEST(JobCommands, TcrBytesOfTheSelectedAdapter) {
  JobRun run({"chip=KVL3320B,hub=1,port=1", "chip=KVL3330vC,hub=1,port=2"});
  ASSERT_EQ(run.Run({"/#", "1", "/rreg", "1", "E612", "2", "/log"}), 5u);
  // The KVL3330vC's TCR reads 0x5C30.
  EXPECT_TRUE(Contains(run.Console(), "Value = \n0x30 0x5C \n")) << run.Console();
}

TEST(JobCommands, WriteRegisterReachesTheChipAndEndsTheConsoleLineOnly) {
  JobRun run({"chip=KVL3330vC"});
  ASSERT_EQ(run.Run({"/#", "0", "/wreg", "1", "E0C0", "2", "3412"}), 5u);
  EXPECT_EQ(run.Peek(0, kvsim::Space::kPla, 0xE0C0, 2), (std::vector<uint8_t>{0x34, 0x12}));
  const std::string shown =
      "Write register: Type(0x01), Offset(0xE0C0), Bytes(0x02)\nValue = \n"
      "0x34 0x12 ";
  EXPECT_TRUE(Contains(run.Console(), shown + "\n")) << run.Console();
  EXPECT_TRUE(Contains(run.Log(), shown)) << run.Log();
  EXPECT_FALSE(Contains(run.Log(), shown + "\n")) << run.Log();
}

// A register command whose transfer failed shows no value and fails, also with the register
// types that count a failed transfer as success elsewhere.
TEST(JobCommands, FailedRegisterTransferFailsTheCommand) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* fault;
    const char* refusedBlock;
  };
  const Case cases[] = {
      {"read",
       {"/#", "0", "/rreg", "1", "E612", "2"},
       "transfer,dir=read,count=ever",
       "Read register:"},
      {"read counting failure as success",
       {"/#", "0", "/rreg", "5", "E612", "2"},
       "transfer,dir=read,count=ever",
       "Read register:"},
      {"write",
       {"/#", "0", "/wreg", "1", "E0C0", "2", "3412"},
       "transfer,dir=write,count=ever",
       "Write register:"},
      {"write counting failure as success",
       {"/#", "0", "/wreg", "5", "E0C0", "2", "3412"},
       "transfer,dir=write,count=ever",
       "Write register:"},
      {"adapter lost", {"/#", "0", "/rreg", "1", "E612", "2"}, "unplug", "Read register:"},
  };
  for (const Case& c : cases) {
    JobRun run({"chip=KVL3330vC"});
    const std::vector<uint8_t> before = run.Peek(0, kvsim::Space::kPla, 0xE0C0, 2);
    ASSERT_TRUE(run.Prepare(c.options)) << c.name;
    run.station().AddFault(0, c.fault);
    EXPECT_EQ(run.Job(), uint32_t{PG_FAILED}) << c.name;
    EXPECT_FALSE(Contains(run.Console(), c.refusedBlock)) << c.name << run.Console();
    EXPECT_TRUE(Contains(run.Console(), " register failed: Type(")) << c.name << run.Console();
    EXPECT_EQ(run.Peek(0, kvsim::Space::kPla, 0xE0C0, 2), before) << c.name;
  }
}

// A PHY register written through the window reads back, on chips that read the window with
// one raw request and on those that read 16-bit registers; the driver's PHY access bracket is
// closed again after each command.
TEST(JobCommands, PhyRegisterWrittenReadsBack) {
  for (const char* chip : {"chip=KVL3330vC", "chip=KVL3330BvA", "chip=KVL3360"}) {
    JobRun write({chip});
    ASSERT_EQ(write.Run({"/#", "0", "/wregphy", "A000", "B400", "1800"}), 5u) << chip;
    EXPECT_TRUE(Contains(write.Console(),
                         "Write GPHY register: Base Address(0xA000), Offset(0xB400)\n"
                         "Value = 0x1800 \n"))
        << write.Console();
    EXPECT_FALSE(write.sim(0).phy_access()) << chip;

    // A second run on the same chip: the option vector is parsed anew.
    ASSERT_TRUE(write.Prepare({"/#", "0", "/rregphy", "A000", "B400"}));
    ASSERT_EQ(write.Job(), 5u) << chip;
    EXPECT_TRUE(Contains(write.Console(),
                         "Read GPHY register: Base Address(0xA000), Offset(0xB400)\n"
                         "Value = 0x1800 \n"))
        << chip << write.Console();
    EXPECT_TRUE(Contains(write.Log(), "Value = 0x1800 \n")) << write.Log();
    EXPECT_FALSE(write.sim(0).phy_access()) << chip;
  }
}

// A failed PHY command ends only the command: the job ends normally and returns the PHY code.
TEST(JobCommands, FailedPhyCommandReturnsItsCode) {
  struct Case {
    std::vector<std::string> options;
    uint32_t code;
  };
  const Case cases[] = {
      {{"/#", "0", "/rregphy", "A000", "B400"}, GPHY_READ_FAIL},
      {{"/#", "0", "/wregphy", "A000", "B400", "1800"}, GPHY_WRITE_FAIL},
  };
  for (const Case& c : cases) {
    JobRun run({"chip=KVL3330vC"});
    ASSERT_TRUE(run.Prepare(c.options));
    run.station().AddFault(0, "unplug");
    EXPECT_EQ(run.Job(), c.code);
    EXPECT_FALSE(Contains(run.Console(), "GPHY register:")) << run.Console();
    EXPECT_TRUE(Contains(run.Console(), "Total Spent Time: 0 seconds\n")) << run.Console();
  }
}

TEST(JobCommands, DebugModeRecordsItsCode) {
  JobRun run({"chip=KVL3330vC"});
  ASSERT_EQ(run.Run({"/#", "0", "/kvndbg", "/log"}), uint32_t{E_PG_DEBUG_MODE});
  EXPECT_EQ(run.Result(0), E_PG_DEBUG_MODE);
  EXPECT_TRUE(Contains(run.Log(), "Error (E_PG_DEBUG_MODE): Used for debug only\n")) << run.Log();
}

// The restart itself is the device console tool's (see the end-to-end tests); the job closes
// the adapter for it. Where the tool cannot be started the restart did not happen, and the
// command fails.
TEST(JobCommands, DisableEnableClosesTheAdapterAndFailsWithoutTheTool) {
  JobRun run({"chip=KVL3330vC"});
  ScopedEnv path("PATH", "/nonexistent");
  ASSERT_EQ(run.Run({"/#", "0", "/rest"}), uint32_t{PG_FAILED});
  EXPECT_TRUE(Contains(run.Console(), "Disable/Enable Nic\n"));
  EXPECT_TRUE(Contains(run.Console(), "Reset adapter error!\n"));
  EXPECT_EQ(run.context()->Adapters[0].HandleOpen, 0u);
  EXPECT_FALSE(run.sim(0).diagnostic_mode());
}

// Runs `f` on block `Block` of adapter `i`'s chip.
template <typename Block, typename F>
auto InBlock(JobRun& run, size_t i, F&& f) {
  return run.sim(i).WithChip([&](kvsim::Chip& chip) {
    Block* block = chip.Find<Block>();
    EXPECT_NE(block, nullptr);
    return f(*block);
  });
}

TEST(JobCommands, IdentifyBlinksTheLedAHundredTimes) {
  for (const char* chip : {"chip=KVL3320B", "chip=KVL3330vC"}) {
    JobRun run({chip});
    ASSERT_EQ(run.Run({"/#", "0", "/idnt"}), 5u) << chip;
    EXPECT_EQ(
        InBlock<kvsim::LedRegister>(run, 0, [](kvsim::LedRegister& l) { return l.toggles(); }),
        kLedBlinkCount)
        << chip;
    // An even number of toggles leaves the normal pattern.
    EXPECT_EQ(run.Peek(0, kvsim::Space::kPla, 0xDD90, 2), (std::vector<uint8_t>{0xFF, 0x0C}));
  }
}

// The resets close the adapter; it answers again once opened anew.
TEST(JobCommands, ResetsCloseTheAdapterWhichComesBack) {
  struct Case {
    const char* spec;
    const char* option;
    const char* message;
    bool usbPatchKept;  // a chip that reconnects by itself gets its USB patch again
  };
  const Case cases[] = {
      {"chip=KVL3330vC", "/hardrst", "Hard Reset\n", false},
      {"chip=KVL3330vC", "/rst", "Software Reset\n", false},
      {"chip=KVL3330vBseries", "/rst", "Software Reset\n", true},
  };
  for (const Case& c : cases) {
    JobRun run({c.spec});
    ASSERT_EQ(run.Run({"/#", "0", c.option}), 5u) << c.option;
    EXPECT_TRUE(Contains(run.Console(), c.message)) << c.option;
    EXPECT_EQ(run.context()->Adapters[0].HandleOpen, 0u) << c.option;
    EXPECT_EQ(
        InBlock<kvsim::BreakpointRegisters>(
            run, 0, [](kvsim::BreakpointRegisters& b) { return b.Armed(kvsim::Space::kUsb); }),
        c.usbPatchKept)
        << c.spec;
    KvlDeviceEntry again = kvsim::testing::OpenDevice(0);
    EXPECT_FALSE(kvsim::testing::ReadRaw(again, KVL_SPACE_PLA, 0xE610, 4).empty()) << c.option;
  }
}

}  // namespace KV_UNITY_ID
