// Programming mode against the emulated chips: the state each family is left in when it is
// entered and when it is left, the wait for the link, and the way the chip reloads.
#include "patch/host/pg_mode.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "patch/base/command_codes.h"
#include "patch/device/patch_code.h"
#include "tests/support/pg_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using kvsim::Space;

// One expected register content. The width is in bytes, and the value is what those bytes give
// with the lowest address first, so 05 05 00 00 at 0xD490 matches 0x00000505.
struct RegValue {
  Space space;
  uint16_t address;
  uint8_t width;
  uint32_t value;
};

// A register missing from a list is not looked at; one that stands in both lists shows whether
// leaving PG mode changes it back.
struct FamilyCase {
  const char* spec;
  std::vector<RegValue> quiet;     // after EnterPGMode
  std::vector<RegValue> restored;  // after LeavePGMode
  bool linkPowerOff;               // U1/U2 and ALDPS switched off too
};

constexpr Space kPla = Space::kPla;
constexpr Space kUsb = Space::kUsb;

// Rows common to the KVL3330vA and KVL3330vC cases. The list must stay above kFamilyCases: objects
// of one source file are initialized in the order of their definitions, and the table copies this
// list while it is being built.
const std::vector<RegValue> k3330Quiet = {
    {kPla, 0xE84C, 1, 0x00},   {kPla, 0xE0C0, 2, 0x0080}, {kPla, 0xE0CA, 2, 0x0000},
    {kPla, 0xE0CC, 2, 0x0100}, {kPla, 0xE0CE, 2, 0x0000}, {kPla, 0xE813, 1, 0x10},
};
// Also used unchanged for KVL3330BvB, whose quiet list is a different one. 0xE813 holds 0x10 here
// and in k3330Quiet, so leaving PG mode must not alter it.
const std::vector<RegValue> k3330Restored = {
    {kPla, 0xE0C0, 2, 0x0F87}, {kPla, 0xE0CA, 2, 0x8007}, {kPla, 0xE0CC, 2, 0x0107},
    {kPla, 0xE0CE, 2, 0x1939}, {kPla, 0xE813, 1, 0x10},
};

// Takes the list by value, so the shared one stays as it is. Rows are appended, not replaced: the
// six of k3330Quiet and three more make nine for the KVL3330vC, and a second row for the same
// register with another value could not pass next to the first.
std::vector<RegValue> With(std::vector<RegValue> values, std::initializer_list<RegValue> more) {
  values.insert(values.end(), more.begin(), more.end());
  return values;
}

// Every spec has link=1, because the test that walks this table needs a link for PG mode to bring
// down.
const FamilyCase kFamilyCases[] = {
    {"chip=KVL3320B,link=1",
     {{kPla, 0xE84C, 1, 0x00},
      {kPla, 0xE0C0, 2, 0x0181},
      {kPla, 0xE0C2, 2, 0x0101},
      {kPla, 0xE022, 2, 0x0009},
      {kPla, 0xE813, 1, 0x10},
      {kUsb, 0xD490, 4, 0x00000505}},
     {{kPla, 0xE84C, 1, 0xC0},
      {kPla, 0xE0C0, 2, 0x4F07},
      {kPla, 0xE0C2, 2, 0x0701},
      {kPla, 0xE022, 2, 0x000F}},
     false},
    {"chip=KVL3330vA,link=1", With(k3330Quiet, {{kUsb, 0xD490, 4, 0x00000505}}), k3330Restored,
     false},
    {"chip=KVL3330vC,link=1",
     With(k3330Quiet, {{kPla, 0xC0B0, 1, 0x01}, {kUsb, 0xD490, 4, 0}, {kUsb, 0xD494, 2, 0}}),
     With(k3330Restored, {{kPla, 0xC0B0, 1, 0x01}}), true},
    {"chip=KVL3330BvB,link=1",
     {{kPla, 0xC0B0, 1, 0x01},
      {kPla, 0xE84C, 1, 0x10},
      {kPla, 0xE0CA, 2, 0x0000},
      {kPla, 0xE813, 1, 0x10},
      {kUsb, 0xD490, 4, 0},
      {kUsb, 0xD848, 2, 0}},
     k3330Restored,
     true},
    {"chip=KVL3360,link=1",
     {{kPla, 0xC0B0, 1, 0x01},
      {kPla, 0xE84C, 1, 0x10},
      {kPla, 0xE0CA, 2, 0x0006},
      {kPla, 0xE813, 1, 0x00},
      {kUsb, 0xCFD8, 2, 0},
      {kUsb, 0xD848, 2, 0},
      {kUsb, 0x9000, 4, 0},
      {kUsb, 0x9BFC, 4, 0}},
     {{kPla, 0xE0C0, 2, 0x4043}, {kPla, 0xE0CA, 2, 0x8006}, {kPla, 0xE0CE, 2, 0x0040}},
     true},
};

// A mismatch does not stop the loop, so one run shows every wrong register of the list with its
// space and address.
void ExpectRegisters(PgNic& nic, const std::vector<RegValue>& values) {
  for (const RegValue& r : values) {
    EXPECT_EQ(nic.PeekLe(r.space, r.address, r.width), r.value)
        << (r.space == kPla ? "PLA " : "USB ") << std::hex << r.address;
  }
}

// Takes each family into PG mode and out again on its own emulated chip, so no row depends on the
// one before it.
TEST(PgMode, EachFamilyIsQuietInsideAndAwakeAfter) {
  for (const FamilyCase& c : kFamilyCases) {
    SCOPED_TRACE(c.spec);
    PgNic nic({c.spec});
    IoRequest& context = nic.context();
    context.PgTarget = PG_TARGET_EFUSE;
    context.Command = CMD_WRITE;
    context.AutoloadResetEnabled = 0;  // no restart: the state PG mode leaves stays to be seen
    // Both words start as 0x44332211, so the zeros that the KVL3360 row expects after entering
    // cannot be left over from the start.
    nic.Poke(kUsb, 0x9000, {0x11, 0x22, 0x33, 0x44});
    nic.Poke(kUsb, 0x9BFC, {0x11, 0x22, 0x33, 0x44});
    // The link has to be up here, or the zero from the same call after entering would prove
    // nothing.
    ASSERT_NE(API_IsLink(&nic.adapter().Device), 0u);

    EXPECT_EQ(EnterPGMode(&context, &nic.adapter()), 0u);
    ExpectRegisters(nic, c.quiet);
    const kvsim::PowerState quiet = nic.Power();
    EXPECT_FALSE(quiet.tx_rx);
    EXPECT_FALSE(quiet.power_saving);
    // The two settings go together: in the KVL3320B and KVL3330vA rows U1/U2 stays on and bit 2 of
    // the PHY register stays set, in the other three rows both are off.
    EXPECT_EQ(quiet.u1u2, !c.linkPowerOff);
    EXPECT_EQ((nic.PhyRegister(kvsim::kPhyPowerSave) & 0x0004) == 0, c.linkPowerOff) << "ALDPS";
    EXPECT_TRUE(nic.PhyPoweredDown());
    EXPECT_EQ(API_IsLink(&nic.adapter().Device), 0u);

    // Patch code goes in while the chip is quiet, as in a real run, so that LeavePGMode has
    // breakpoints to clear. Without it the two Armed checks below could pass with nothing done.
    ASSERT_EQ(KV_ISRAM_SubmitPatchCode(&context, &nic.adapter()), 0u);
    EXPECT_EQ(LeavePGMode(&context, &nic.adapter()), 0u);
    ExpectRegisters(nic, c.restored);
    EXPECT_FALSE(nic.Armed(kPla));
    EXPECT_FALSE(nic.Armed(kUsb));
    EXPECT_FALSE(nic.PhyPoweredDown());
    EXPECT_TRUE(nic.Power().power_saving);
    EXPECT_FALSE(nic.Power().tx_rx) << "traffic waits for the chip to reload";
    EXPECT_TRUE(nic.sim().LinkUp());
    EXPECT_EQ(nic.adapter().HandleOpen, 0u) << "closed: the skipped reset still closes";
    EXPECT_FALSE(nic.sim().diagnostic_mode());
    // EnterPGMode returns 0 even when register accesses fail, so this flag, not the return value,
    // shows that they all went through.
    EXPECT_EQ(nic.context().DeviceLost, 0u);
  }
}

// Compares the whole filtered trace as one string, so a missing, extra or swapped step fails the
// test.
TEST(PgMode, TheStepsOfEachOperationRunInOrder) {
  PgNic nic({"chip=KVL3330BvB"});
  IoRequest& context = nic.context();
  // Assigned rather than added, which leaves trace messages as the only level in the log.
  context.DbgMsgLevel = DBG_TRACE;
  context.PgTarget = PG_TARGET_EFUSE;
  context.AutoloadResetEnabled = 0;
  // Makes LeavePGMode run the software autoload, seen in the trace after the breakpoints are
  // cleared and before the PHY is powered again.
  context.SwAutoloadPending = 1;
  EnterPGMode(&context, &nic.adapter());
  LeavePGMode(&context, &nic.adapter());
  std::string steps;
  std::istringstream log(nic.Log());
  for (std::string line; std::getline(log, line);) {
    // Keeps the step lines, which end in three dots, and the entry and exit lines of three
    // functions. The search for \"GPhy\" below is case-sensitive: it drops lines with that
    // spelling but keeps \"DisableGphy...\" and \"EnableGphy...\".
    const bool named = line.ends_with("...") || line.find("PGMode") != std::string::npos ||
                       line.find("SWAutoload") != std::string::npos ||
                       line.find("AutoloadResetAdapter") != std::string::npos;
    if (named && line.find("GPhy") == std::string::npos) {
      steps += line + "\n";
    }
  }
  EXPECT_EQ(steps,
            "#0 EnterPGMode ====>\n"
            "#0 DisableU1U2...\n"
            "#0 DisableALDPS...\n"
            "#0 DisableTxRx...\n"
            "#0 DisablePowerSavingMode...\n"
            "#0 DisableGphy...\n"
            "#0 <==== EnterPGMode\n"
            "#0 LeavePGMode ====>\n"
            "#0 KV_ISRAM_DisableBP...\n"
            "#0 SWAutoload ====>\n"
            "#0 <==== SWAutoload\n"
            "#0 EnableGphy...\n"
            "#0 EnablePowerSavingMode...\n"
            "#0 AutoloadResetAdapter ====>\n"
            "#0 Skip AutoloadResetAdapter....\n"
            "#0 <==== AutoloadResetAdapter\n"
            "#0 <==== LeavePGMode\n");
}

// The hint depends on the link alone: a chip without a cable passes as quietly as one whose link
// drops. In the third case the wait runs to its limit of 20 polls 100 ms apart, about 2 seconds,
// before the hint appears.
TEST(PgMode, ALinkThatStaysUpGetsTheUnplugHint) {
  struct Case {
    const char* name;
    const char* spec;
    const char* fault;  // null: none
    bool hint;
  };
  const Case cases[] = {
      {"link drops with the PHY", "chip=KVL3330vA,link=1", nullptr, false},
      {"no cable", "chip=KVL3330vA", nullptr, false},
      {"PHY never powered down", "chip=KVL3330vA,link=1",
       "transfer,dir=write,space=pla,addr=B400,count=ever", true},
  };
  for (const Case& c : cases) {
    PgNic nic({c.spec});
    nic.context().DbgMsgLevel |= DBG_INFO;
    if (c.fault != nullptr) {
      nic.AddFault(c.fault);
    }
    std::string text;
    {
      StdoutCapture console;
      EXPECT_EQ(EnterPGMode(&nic.context(), &nic.adapter()), 0u) << c.name;
      text = console.Text();
    }
    // Only the end of the output is compared, so whatever the wait prints before the hint does not
    // matter.
    const bool hinted = text.ends_with(" Unplug LAN cable is preferred\n");
    EXPECT_EQ(hinted, c.hint) << c.name << ": " << text;
    EXPECT_EQ(nic.Log().find("Unplug"), std::string::npos) << "console only";
  }
}

// Four runs: two chips, each with and without the driver's support. The KVL3480EPU is included
// because the driver's mode must be switched for it too, although its registers are left alone.
TEST(PgMode, TheDriversProgrammingModeOnlyWhenItSupportsIt) {
  for (const char* spec : {"chip=KVL3330vA", "chip=KVL3480EPU"}) {
    for (const uint32_t api : {0u, 1u}) {
      SCOPED_TRACE(std::string(spec) + (api ? " with" : " without") + " the driver's PG mode");
      PgNic nic({spec});
      nic.context().DrvSuppPgModeApi = api;
      nic.context().AutoloadResetEnabled = 0;
      EnterPGMode(&nic.context(), &nic.adapter());
      EXPECT_EQ(nic.sim().programming_mode(), api != 0);
      LeavePGMode(&nic.context(), &nic.adapter());
      EXPECT_FALSE(nic.sim().programming_mode());
    }
  }
}

TEST(PgMode, The3480IsLeftAsItIs) {
  PgNic nic({"chip=KVL3480EPU,link=1"});
  IoRequest& context = nic.context();
  context.PgTarget = PG_TARGET_FLASH;
  context.FlashCommand = CMD_FLASH_WRITE;
  context.DbgMsgLevel |= DBG_INFO;
  context.AutoloadResetEnabled = 0;
  // Drops the writes counted while the adapter was set up, so the zero checked below covers just
  // the two PG mode calls.
  nic.sim().ResetStats();
  std::string text;
  {
    StdoutCapture console;
    EXPECT_EQ(EnterPGMode(&context, &nic.adapter()), 0u);
    EXPECT_EQ(LeavePGMode(&context, &nic.adapter()), 0u);
    text = console.Text();
  }
  EXPECT_EQ(nic.sim().stats().writes, 0u);
  EXPECT_NE(text.find("Unplug LAN cable is preferred"), std::string::npos)
      << "its link stays up: nothing powers its PHY down";
}

// With /swrc after /w on the eFuse of a chip that reconnects by software, the USB patch stays
// armed and the chip resets by software; otherwise the breakpoints go and the chip reloads
// another way.
TEST(PgMode, SoftwareReconnectKeepsTheUsbPatchArmed) {
  struct Case {
    const char* name;
    const char* spec;
    uint32_t swrc;
    int32_t command;
    bool usbArmed;
  };
  const Case cases[] = {
      {"/swrc on a chip that reconnects", "chip=KVL3330vBseries", 1, CMD_WRITE, true},
      {"/swrc with a node-ID command", "chip=KVL3330vBseries", 1, CMD_NODE_ID, true},
      {"/swrc with a command that is no write", "chip=KVL3330vBseries", 1, CMD_READ, false},
      {"/hdrst instead", "chip=KVL3330vBseries", 0, CMD_WRITE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PgNic nic({c.spec});
    IoRequest& context = nic.context();
    // The spec must give a chip that can reconnect by software; otherwise the cases with /swrc
    // would fail for a reason that has nothing to do with PG mode.
    ASSERT_EQ(context.HwSuppSwReconnect, 1);
    context.PgTarget = PG_TARGET_EFUSE;
    context.Command = c.command;
    context.Flags.SwReconnect = c.swrc;
    context.Flags.HardResetAfter = c.swrc != 0 ? 0 : 1;
    EnterPGMode(&context, &nic.adapter());
    ASSERT_EQ(KV_ISRAM_SubmitPatchCode(&context, &nic.adapter()), 0u);
    // Shows that the patch was armed before leaving, so an unarmed result afterwards is the work
    // of LeavePGMode.
    ASSERT_TRUE(nic.Armed(kUsb));
    // True for the write and node-ID rows, false for the read row and for /hdrst, the same as
    // usbArmed in all four rows: a patch that stays armed goes with exactly one software reset,
    // and a cleared one with none.
    const bool reconnect = c.swrc != 0 && c.command != CMD_READ;
    if (!reconnect && c.swrc != 0) {
      context.AutoloadResetEnabled = 0;  // a restart would need the device console tool
    }
    LeavePGMode(&context, &nic.adapter());
    EXPECT_EQ(nic.Armed(kUsb), c.usbArmed);
    EXPECT_EQ(nic.Resets(), reconnect ? 1u : 0u);
    EXPECT_EQ(nic.adapter().HandleOpen, 0u);
  }
}

}  // namespace KV_UNITY_ID
