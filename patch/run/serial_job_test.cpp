#include "patch/run/serial_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/base/not_built.h"
#include "patch/base/result_codes.h"
#include "tests/support/job_run.h"

namespace KV_UNITY_ID {

// An eFuse /w that reached the flow: the test's folder holds no CFG file.
constexpr int32_t kEfuseFlowReached = E_PG_FILE_NOT_FOUND;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// How one adapter's job ends before programming mode, by the check that stops it.
TEST(SerialJob, ChecksBeforeProgrammingStopTheJobWithTheirCode) {
  struct Case {
    const char* name;
    const char* spec;
    std::vector<std::string> options;
    int32_t result;
    const char* message;
  };
  const Case cases[] = {
      {"family filter",
       "chip=KVL3330vC",
       {"/efuse", "/nic3320", "/log"},
       E_PG_NOT_SUPPORT_NIC,
       "Not Support This Adapter!!!\n"},
      {"untested chip",
       "chip=KVL3330vC,tested=foreign",
       {"/efuse", "/log"},
       E_PG_CHIP_NOT_TESTED,
       "Default Efuse Format Mismatch... !!!\n"},
      {"force super speed",
       "chip=KVL3330vA",
       {"/efuse", "/wreffss", "/log"},
       E_PG_COMMAND_INVALID,
       "This Ethernet Controller Dose Not Support Command /wreffss\n"},
      {"EEPROM target needs the EEPROM",
       "chip=KVL3360",
       {"/eeprom", "/log"},
       E_PG_EEPROM_NOT_SUPPORT,
       "Check Component Failed !!!\n"},
      {"3330 EEPROM type must be named",
       "chip=KVL3330vC,eeprom=93c46",
       {"/eeprom", "/log"},
       E_PG_EEPROM_CONFIG,
       "Please Assign EEPROM Type (Using /93c46, /93c56 or /93c66).\n"},
      {"flash target needs the flash",
       "chip=KVL3330vC",
       {"/flash", "/info", "/log"},
       E_PG_FLASH_NOT_SUPPORT,
       "Check Component Failed !!!\n"},
  };
  for (const Case& c : cases) {
    JobRun run({c.spec});
    EXPECT_EQ(run.Run(c.options), 0u) << c.name;
    EXPECT_EQ(run.Result(0), c.result) << c.name;
    EXPECT_TRUE(Contains(run.Console(), c.message)) << c.name << "\n" << run.Console();
    EXPECT_TRUE(Contains(run.Log(), c.message)) << c.name;
    // Stopped before the end: no time line.
    EXPECT_FALSE(Contains(run.Console(), "Total Spent Time")) << c.name;
  }
}

// The storage flows print their result line and the job goes on to its end.
TEST(SerialJob, FlowResultsAreRecordedAndTheJobEnds) {
  struct Case {
    const char* name;
    const char* spec;
    std::vector<std::string> options;
    int32_t result;
    const char* message;
  };
  const Case cases[] = {
      {"eFuse",
       "chip=KVL3330vC",
       {"/efuse", "/log"},
       E_PG_FILE_NOT_FOUND,
       "Can't open EF3330vC.cfg !!\n"},
      {"no EEPROM support",
       "chip=KVL3320B,ic=3",
       {"/eeprom", "/log"},
       E_PG_EEPROM_NOT_SUPPORT,
       "This chip does not support EEPROM!!!\n"},
      {"no flash support",
       "chip=KVL3320BPU",
       {"/flash", "/info", "/log"},
       E_PG_NOT_SUPPORT_MODE,
       "PG Flash is not supported in this chip!!!\n"},
  };
  for (const Case& c : cases) {
    JobRun run({c.spec});
    EXPECT_EQ(run.Run(c.options), 0u) << c.name;
    EXPECT_EQ(run.Result(0), c.result) << c.name;
    EXPECT_TRUE(Contains(run.Console(), c.message)) << c.name << "\n" << run.Console();
    EXPECT_TRUE(Contains(run.Console(), "Total Spent Time: 0 seconds\n")) << c.name;
  }
}

TEST(SerialJob, EachAdapterIsAnnounced) {
  JobRun run({"chip=KVL3330vC,hub=1,port=1", "chip=KVL3330vC,hub=1,port=2"});
  EXPECT_EQ(run.Run({"/efuse", "/#", "1"}), 0u);
  EXPECT_TRUE(Contains(run.Console(), "\nCurrent select card #1\n")) << run.Console();
  EXPECT_TRUE(Contains(run.Log(), "\n*** NicNumber = 1 ***\n")) << run.Log();
  EXPECT_FALSE(Contains(run.Console(), "Current select card #0")) << run.Console();
  EXPECT_EQ(run.Result(0), 0);
  EXPECT_EQ(run.Result(1), kEfuseFlowReached);
}

// Under /all a failing flow leaves the next adapters to be worked on; a stop ends the job and
// the adapters it did not reach are not recorded as successful.
TEST(SerialJob, AllAdaptersInTurnUntilAStop) {
  JobRun flows({"chip=KVL3330vC,hub=1,port=1", "chip=KVL3330vC,hub=1,port=2",
                "chip=KVL3330vC,hub=1,port=3"});
  EXPECT_EQ(flows.Run({"/efuse", "/all"}), 0u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(flows.Result(i), kEfuseFlowReached) << i;
    EXPECT_TRUE(Contains(flows.Console(), "Current select card #" + std::to_string(i))) << i;
  }

  JobRun stopped({"chip=KVL3330vC,tested=foreign,hub=1,port=1", "chip=KVL3330vC,hub=1,port=2",
                  "chip=KVL3330vC,hub=1,port=3"});
  EXPECT_EQ(stopped.Run({"/efuse", "/all"}), 0u);
  EXPECT_EQ(stopped.Result(0), E_PG_CHIP_NOT_TESTED);
  EXPECT_FALSE(Contains(stopped.Console(), "Current select card #1")) << stopped.Console();
  EXPECT_EQ(stopped.Result(1), E_PG_CHIP_NOT_TESTED);
  EXPECT_EQ(stopped.Result(2), E_PG_CHIP_NOT_TESTED);
}

// Flash work under /all (run one adapter after the other when the station forbids threads)
// tries every adapter, as the parallel job does: a stop on one records only that adapter.
TEST(SerialJob, FlashUnderAllTriesEveryAdapter) {
  JobRun run({"chip=KVL3330vC,hub=1,port=1", "chip=KVL3330vC,flash=W25Q16CV/W25Q16JV,hub=1,port=2",
              "chip=KVL3330vC,hub=1,port=3"});
  EXPECT_EQ(run.Run({"/flash", "/info", "/all"}), 0u);
  EXPECT_EQ(run.Result(0), E_PG_FLASH_NOT_SUPPORT);
  EXPECT_EQ(run.Result(1), 0);
  EXPECT_EQ(run.Result(2), E_PG_FLASH_NOT_SUPPORT);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Contains(run.Console(), "Current select card #" + std::to_string(i))) << i;
  }
}

TEST(SerialJob, TestModeAcceptsAnUntestedChip) {
  JobRun run({"chip=KVL3330vC,tested=foreign"});
  EXPECT_EQ(run.Run({"/efuse", "/testmode"}), 0u);
  EXPECT_TRUE(Contains(run.Console(), " --- Test Mode ---\n"));
  EXPECT_EQ(run.Result(0), kEfuseFlowReached);
}

// A driver too old for the chip does not stop the job; every transfer after the check is at
// most 64 bytes (the patch code, longer than that, goes in pieces).
TEST(SerialJob, DriverTooOldForTheChipSwitchesToShortTransfers) {
  struct Case {
    const char* spec;
    bool old;
  };
  for (const Case& c : {Case{"chip=KVL3330vC,driver=80000", true}, Case{"chip=KVL3330vC", false}}) {
    JobRun run({c.spec});
    ASSERT_TRUE(run.Prepare({"/efuse"}));
    run.sim(0).ResetStats();
    EXPECT_EQ(run.Job(), 0u);
    EXPECT_EQ(Contains(run.Console(), "Korvane USB NIC driver verion mismatch !!!\n"), c.old);
    const kvsim::TransferStats stats = run.sim(0).stats();
    EXPECT_GT(stats.transfers(), 0u);
    if (c.old) {
      EXPECT_LE(stats.largest, 64u);
      EXPECT_EQ(run.context()->MaxRegSizeRW, 64);
      EXPECT_EQ(run.context()->Flash.FlashSwWaveform, 1);
      EXPECT_EQ(run.context()->Flash.MaxFlashWrSize, 64u);
      EXPECT_EQ(run.context()->Flash.MaxFlashRdSize, 64u);
    } else {
      EXPECT_GT(stats.largest, 64u);
    }
    EXPECT_EQ(run.Result(0), kEfuseFlowReached);
  }
}

// Programming mode is left again after the flow; a failed patch-code load stops the job in it.
TEST(SerialJob, ProgrammingModeAroundTheFlow) {
  JobRun done({"chip=KVL3330vC"});
  EXPECT_EQ(done.Run({"/efuse", "/dbgmsg", "8"}), 0u);
  EXPECT_TRUE(Contains(done.Log(), "#0 <==== EnterPGMode\n"));
  EXPECT_TRUE(Contains(done.Log(), "#0 <==== LeavePGMode\n"));

  JobRun failed({"chip=KVL3330vC"});
  ASSERT_TRUE(failed.Prepare({"/efuse", "/log"}));
  failed.station().AddFault(0, "transfer,dir=write,space=pla,addr=F800-F9FF,count=ever");
  EXPECT_EQ(failed.Job(), 0u);
  EXPECT_TRUE(Contains(failed.Console(), "Submit patch code Failed!!!\n")) << failed.Console();
  EXPECT_EQ(failed.Result(0), 255);
  EXPECT_FALSE(Contains(failed.Console(), "eFuse programming flow")) << failed.Console();
  EXPECT_FALSE(Contains(failed.Log(), "LeavePGMode"));
}

TEST(SerialJob, InternalVariablesWithSwinfo) {
  JobRun run({"chip=KVL3330vC"});
  EXPECT_EQ(run.Run({"/efuse", "/swinfo"}), 0u);
  EXPECT_TRUE(Contains(run.Console(), "Dump Tool Internal Variables \n")) << run.Console();
}

// On a mixed station the search identifies a DASH adapter last; the job on the gigabit one
// must check the hardware the gigabit way after a failed transfer, not take it for lost.
TEST(SerialJob, HardwareCheckUsesTheAdaptersOwnBcdDevice) {
  JobRun run({"chip=KVL3330vC,hub=1,port=1", "chip=KVL3480EPU,hub=1,port=2"});
  ASSERT_TRUE(run.Prepare({"/#", "0", "/rreg", "3", "E612", "2"}));
  ASSERT_EQ(run.context()->Adapters[1].Family, FAMILY_3480);
  run.station().AddFault(0, "transfer,dir=read,count=1");
  run.Job();
  EXPECT_EQ(run.context()->DeviceLost, 0u) << run.Console();
  EXPECT_FALSE(Contains(run.Console(), "CheckHwRetry fail!!!")) << run.Console();
}

}  // namespace KV_UNITY_ID
