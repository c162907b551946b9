// The ways a chip reloads its content at the end of programming, against the emulated chips:
// software autoload, software reset, USB hard reset and the restart with the device console
// tool, and the choice among them.
#include "patch/host/chip_reset.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "patch/base/command_codes.h"
#include "patch/base/result_codes.h"
#include "patch/host/pg_mode.h"
#include "tests/support/pg_test_nic.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

using kvsim::Space;
using Bytes = std::vector<uint8_t>;

// Builds one record: a byte with kind and length, the address high byte first, then the data. The
// length is stored less one, so two bytes for PLA 0xE818 give 21 E8 18 0A 02. The data must have 1
// to 32 bytes: with 33 the sum 0x20 + 32 is 0x40, the kind of a USB record.
Bytes Record(uint8_t kind, uint16_t address, const Bytes& data) {
  Bytes r(3 + data.size());
  r[0] = static_cast<uint8_t>(kind + data.size() - 1);
  r[1] = static_cast<uint8_t>(address >> 8);
  r[2] = static_cast<uint8_t>(address);
  std::copy(data.begin(), data.end(), r.begin() + 3);
  return r;
}
Bytes PlaRecord(uint16_t address, const Bytes& data) {
  return Record(0x20, address, data);
}
// The bcdDevice record used below comes out as 41 C0 54 05 31.
Bytes UsbRecord(uint16_t address, const Bytes& data) {
  return Record(0x40, address, data);
}

// eFuse content: the records one after the other from the start, then blank.
void StoreRecords(kvsim::EmulatedAdapter& a, std::initializer_list<Bytes> records) {
  // The fill wipes the content the chip came with, so a replay finds these records and nothing
  // behind them. Together they must fit the medium.
  a.WithMedia([&](kvsim::AdapterMedia& m) {
    std::span<uint8_t> fuses = m[kvsim::Medium::kEfuse].bytes();
    std::fill(fuses.begin(), fuses.end(), 0xFF);
    auto out = fuses.begin();
    for (const Bytes& r : records) {
      out = std::copy(r.begin(), r.end(), out);
    }
  });
}

// ChooseResetAction reads nothing but the request, so no chip is set up here; each case fills in
// the fields that take part in the choice.
TEST(ResetAction, FollowsTargetCommandFamilyAndOptions) {
  struct Case {
    uint32_t target;
    int32_t family;
    int32_t command;  // Command, or FlashCommand for a flash target
    uint32_t swrc;
    uint32_t hdrst;
    // Counts for a flash target of the programmed families. The 3480 case that sets it still gets
    // its hard reset, which shows that it is ignored there.
    int32_t swWaveform;
    ResetAction action;
  };
  constexpr auto kNone = ResetAction::kNone;
  constexpr auto kRestart = ResetAction::kRestart;
  constexpr auto kSw = ResetAction::kSwReset;
  constexpr auto kHard = ResetAction::kHardReset;
  constexpr uint32_t kEe = PG_TARGET_EEPROM;
  constexpr uint32_t kEf = PG_TARGET_EFUSE;
  constexpr uint32_t kFl = PG_TARGET_FLASH;
  // Neighbouring cases differ in few fields, so a failure points to the rule. The eFuse write goes
  // from restart to software reset as swrc is set and stays there when hdrst joins it. The
  // CMD_READ and CMD_ERASE cases set options that must have no effect.
  const Case cases[] = {
      // Content targets of the programmed families.
      {kEf, FAMILY_3330, CMD_WRITE, 0, 0, 0, kRestart},
      {kEf, FAMILY_3330, CMD_WRITE, 1, 0, 0, kSw},
      {kEf, FAMILY_3330, CMD_WRITE, 1, 1, 0, kSw},
      {kEe, FAMILY_3320, CMD_NODE_ID, 0, 1, 0, kHard},
      {kEe, FAMILY_3360, CMD_VID_PID, 1, 0, 0, kSw},
      {kEf, FAMILY_3360, CMD_BCD_DEVICE, 0, 1, 0, kHard},
      {kEf, FAMILY_3330, CMD_READ, 1, 1, 0, kRestart},
      {kEe, FAMILY_3330, CMD_ERASE, 1, 0, 0, ResetAction::kPostEraseRestart},
      {kEf, FAMILY_3480, CMD_WRITE, 1, 0, 0, kNone},
      // Flash targets.
      {kFl, FAMILY_3330, CMD_FLASH_WRITE, 1, 1, 0, kRestart},
      {kFl, FAMILY_3330, CMD_FLASH_WRITE, 0, 0, 1, kNone},
      {kFl, FAMILY_3480, CMD_FLASH_WRITE, 1, 1, 0, kRestart},
      {kFl, FAMILY_3480, CMD_WRITE, 0, 0, 0, kRestart},
      {kFl, FAMILY_3480, CMD_NODE_ID, 1, 0, 0, kSw},
      {kFl, FAMILY_3480, CMD_PRODUCT_STRING, 0, 1, 1, kHard},
      {kFl, 0, CMD_WRITE, 0, 0, 0, kNone},
      // No target: a register or reset command.
      {0, FAMILY_3330, CMD_WRITE, 0, 0, 0, kNone},
  };
  for (const Case& c : cases) {
    // A new request for each case, so no command or option of the case before remains.
    auto context = CreateIoRequest(nullptr);
    context->PgTarget = c.target;
    context->FamilyBits = static_cast<uint32_t>(c.family);
    (c.target == kFl ? context->FlashCommand : context->Command) = c.command;
    context->Flags.SwReconnect = c.swrc;
    context->Flags.HardResetAfter = c.hdrst;
    context->Flash.FlashSwWaveform = c.swWaveform;
    EXPECT_EQ(ChooseResetAction(context.get()), c.action)
        << "target " << c.target << ", family " << c.family << ", command " << c.command
        << ", swrc " << c.swrc << ", hdrst " << c.hdrst;
  }
}

// The chip's bcdDevice register, as the autoload leaves it.
constexpr uint16_t kBcdRegister = 0xC054;

// The stored content changes a PLA register and the bcdDevice. The PLA value must arrive in each
// case, while the bcdDevice goes back to 0x3100 in the plain case alone. The trace line stands for
// that write, so it must be present there and missing with either option.
TEST(SWAutoload, ReplaysTheContentAndKeepsTheBcdDeviceTheDriverKnows) {
  struct Case {
    const char* name;
    uint32_t swrc;
    uint32_t hdrst;
    uint16_t bcd;  // afterwards
  };
  const Case cases[] = {
      {"plain", 0, 0, 0x3100},
      {"/swrc: the software reset reconnects with the new one", 1, 0, 0x3105},
      {"/hdrst: so does the hard reset", 0, 1, 0x3105},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PgNic nic({"chip=KVL3330BvB"});
    IoRequest& context = nic.context();
    context.DbgMsgLevel |= DBG_TRACE;
    context.Flags.SwReconnect = c.swrc;
    context.Flags.HardResetAfter = c.hdrst;
    // The cases rest on this: the stored 0x3105 has to differ from the driver's value, or
    // RestoreBcdDevice would return without a write or a trace.
    ASSERT_EQ(nic.adapter().BcdDevID, 0x3100);
    // The data bytes are in register order, low byte first: 0A 02 reads back as 0x020A and 05 31
    // as 0x3105.
    StoreRecords(nic.sim(),
                 {PlaRecord(0xE818, {0x0A, 0x02}), UsbRecord(kBcdRegister, {0x05, 0x31})});
    std::string console;
    {
      // The capture ends with this block, before the checks below can print their messages.
      StdoutCapture capture;
      EXPECT_EQ(SWAutoload(&context, &nic.adapter()), 0u);
      console = capture.Text();
    }
    EXPECT_EQ(nic.PeekLe(Space::kPla, 0xE818, 2), 0x020Au) << "the content was replayed";
    EXPECT_EQ(nic.PeekLe(Space::kUsb, kBcdRegister, 2), c.bcd);
    const bool restored = c.bcd == 0x3100;
    // Console and log are searched for different texts, because RestoreBcdDevice prints a comma
    // after the first value in the log and none on the console.
    EXPECT_EQ(console.find("#0 BCDDEV = 3105 pAdapter->BcdDevID = 3100\n") != std::string::npos,
              restored);
    EXPECT_EQ(nic.Log().find("#0 BCDDEV = 3105, pAdapter->BcdDevID = 3100\n") != std::string::npos,
              restored);
  }
}

// The fault keeps the register busy, so the autoload bit never reads as clear and AutoloadDone
// uses up its polls.
TEST(SWAutoload, AChipThatNeverFinishesFailsWith160AfterFiftyPolls) {
  PgNic nic({"chip=KVL3360"});
  IoRequest& context = nic.context();
  context.DbgMsgLevel |= DBG_INFO;
  nic.AddFault("busy,space=usb,addr=CFFE");
  // Reads made while the adapter was set up must not count towards the 1 + 50 = 51 expected below.
  nic.sim().ResetStats();
  EXPECT_EQ(SWAutoload(&context, &nic.adapter()), kSwAutoloadFailed);
  // The read of the read-modify-write, then the polls.
  EXPECT_EQ(nic.sim().stats().reads, 1u + kAutoloadPolls);
  EXPECT_NE(nic.Log().find("#0 SWAutoload fail!!!\n"), std::string::npos);
  // The chip answered each read and merely did not finish, so it must not be taken for an
  // unplugged one.
  EXPECT_EQ(context.DeviceLost, 0u);
}

// The start write fails for good, so the autoload bit is never set in the chip. A poll would find
// it clear at once and take that for a finished autoload, so the failure has to come from
// RunRegisterSteps before the first poll.
TEST(SWAutoload, AStartThatNeverReachedTheChipIsNoSuccess) {
  PgNic nic({"chip=KVL3360"});
  nic.context().DbgMsgLevel |= DBG_INFO;
  nic.AddFault("transfer,dir=write,space=usb,addr=CFFE,count=ever");
  EXPECT_EQ(SWAutoload(&nic.context(), &nic.adapter()), kSwAutoloadFailed);
  EXPECT_NE(nic.Log().find("#0 SWAutoload fail!!!\n"), std::string::npos);
}

// Covers two ways to return 0 without a register write. An IC code outside kAutoloadChips leaves a
// trace line; a clear AutoloadResetEnabled returns before the IC code is looked at, which is why a
// KVL3360 serves for it.
TEST(SWAutoload, OnlyChipsWithTheAutoloadBitAndOnlyWhenEnabled) {
  struct Case {
    const char* spec;
    uint32_t enabled;
    const char* trace;  // null: none
  };
  const Case cases[] = {
      {"chip=KVL3330vC", 1, "#0 Bypass SWAutoload\n"},
      {"chip=KVL3320B", 1, "#0 Bypass SWAutoload\n"},
      {"chip=KVL3360", 0, nullptr},
  };
  for (const Case& c : cases) {
    PgNic nic({c.spec});
    nic.context().DbgMsgLevel |= DBG_TRACE;
    nic.context().AutoloadResetEnabled = c.enabled;
    nic.sim().ResetStats();
    EXPECT_EQ(SWAutoload(&nic.context(), &nic.adapter()), 0u) << c.spec;
    EXPECT_EQ(nic.sim().stats().writes, 0u) << c.spec;
    // The null test comes first, as find must not be given a null pointer.
    EXPECT_EQ(c.trace != nullptr && nic.Log().find(c.trace) != std::string::npos,
              c.trace != nullptr)
        << c.spec;
  }
}

// Reaches SWAutoload through LeavePGMode, which needs SwAutoloadPending set for it. The 160 must
// outlast the steps that follow: the hard reset is still due and the adapter must end up closed.
TEST(SWAutoload, ItsFailureIsWhatLeavingProgrammingModeReturns) {
  PgNic nic({"chip=KVL3330BvB"});
  IoRequest& context = nic.context();
  context.AutoloadResetEnabled = 1;
  context.SwAutoloadPending = 1;
  context.PgTarget = PG_TARGET_EFUSE;
  context.Command = CMD_WRITE;
  context.Flags.HardResetAfter = 1;
  nic.AddFault("busy,space=usb,addr=CFFE");
  EXPECT_EQ(LeavePGMode(&context, &nic.adapter()), kSwAutoloadFailed);
  EXPECT_FALSE(nic.PhyPoweredDown()) << "the way out goes on";
  EXPECT_EQ(nic.adapter().HandleOpen, 0u);
}

// IC code 8 (KVL3330vBseries) takes the reset only after its enable bit in USB 0xD81C is set.
TEST(SWReset, EachFamilySetsItsResetBitAndClosesTheAdapter) {
  // The list mixes families and IC codes so that several rows of the reset table are run, among
  // them the two-step one for code 8.
  for (const char* spec : {"chip=KVL3320B", "chip=KVL3330vA", "chip=KVL3330vBseries",
                           "chip=KVL3330vC", "chip=KVL3330BvA", "chip=KVL3360"}) {
    SCOPED_TRACE(spec);
    PgNic nic({spec});
    // The register reads 0x0C on a chip that has come up anew. Setting it to 0x10 first tells a
    // real reset from a write that had no effect.
    nic.Poke(Space::kPla, 0xE813, {0x10});
    EXPECT_EQ(SWReset(&nic.context(), &nic.adapter()), 0u);
    EXPECT_EQ(nic.Resets(), 1u);
    EXPECT_EQ(nic.PeekLe(Space::kPla, 0xE813, 1), 0x0Cu) << "the chip came up again";
    EXPECT_EQ(nic.adapter().HandleOpen, 0u);
    EXPECT_EQ(nic.adapter().DiagEnabled, 0u);
  }
}

// The step for 0xD800 is of the REG_USB_SKIP_FAIL kind, so its failed write may show neither in
// the result nor in DeviceLost.
TEST(SWReset, The3320sWriteMayFailAsTheChipDropsOff) {
  PgNic nic({"chip=KVL3320B"});
  nic.AddFault("transfer,dir=write,space=usb,addr=D800");
  EXPECT_EQ(SWReset(&nic.context(), &nic.adapter()), 0u);
  EXPECT_EQ(nic.context().DeviceLost, 0u);
}

// The reset table has no row for this family, so no write may reach the chip, neither from a reset
// step nor from the close.
TEST(SWReset, The3480IsOnlyClosed) {
  PgNic nic({"chip=KVL3480EPU"});
  nic.sim().ResetStats();
  EXPECT_EQ(SWReset(&nic.context(), &nic.adapter()), 0u);
  EXPECT_EQ(nic.sim().stats().writes, 0u);
  EXPECT_EQ(nic.adapter().HandleOpen, 0u);
}

// Two signs show the reload: the eFuse record arrives in 0xE818, and 0xE813 goes from 0x10 back to
// 0x0C.
TEST(UsbHardReset, ClosesAndTheAdapterComesBackWithItsContent) {
  PgNic nic({"chip=KVL3330vA"});
  // The four bytes read back as one little-endian number: 0A 02 FB 03 becomes 0x03FB020A.
  StoreRecords(nic.sim(), {PlaRecord(0xE818, {0x0A, 0x02, 0xFB, 0x03})});
  nic.Poke(Space::kPla, 0xE813, {0x10});
  EXPECT_EQ(UsbHardReset(&nic.context(), &nic.adapter()), 0u);
  EXPECT_EQ(nic.adapter().HandleOpen, 0u);
  EXPECT_EQ(nic.adapter().DiagEnabled, 0u);
  // Found and opened again, the way the adapter search opens it.
  KvlDeviceEntry again = kvsim::testing::OpenDevice(0);
  EXPECT_EQ(kvsim::testing::ReadLe(again, KVL_SPACE_PLA, 0xE818, 4), 0x03FB020Au);
  EXPECT_EQ(kvsim::testing::ReadLe(again, KVL_SPACE_PLA, 0xE813, 1), 0x0Cu);
  // This handle was opened by the test and is not in nic's adapter record, so it has to be closed
  // here.
  EXPECT_EQ(API_Close(again.Handle), 1u);
}

// With the device unplugged the reset request fails, and so does the close. The code returned is
// the one from CloseAdapter; the failed request shows in the log alone, and the handle must still
// be given back.
TEST(UsbHardReset, AFailedRequestIsReportedAndTheAdapterStillClosed) {
  PgNic nic({"chip=KVL3330vA"});
  nic.context().DbgMsgLevel |= DBG_INFO;
  nic.sim().Unplug();
  EXPECT_EQ(UsbHardReset(&nic.context(), &nic.adapter()), E_PG_API_DISABLE_DIAG);
  EXPECT_NE(nic.Log().find("#0 UsbHardReset fail!!!\n"), std::string::npos);
  EXPECT_EQ(nic.adapter().HandleOpen, 0u);
}

// Target, command and option are those of a run that would otherwise get a hard reset, so the 0x10
// left in 0xE813 shows that the switch alone prevented it.
TEST(AutoloadResetAdapter, WithoutAutoloadResetItOnlyCloses) {
  PgNic nic({"chip=KVL3330vA"});
  IoRequest& context = nic.context();
  context.DbgMsgLevel |= DBG_TRACE;
  context.AutoloadResetEnabled = 0;
  context.PgTarget = PG_TARGET_EFUSE;
  context.Command = CMD_WRITE;
  context.Flags.HardResetAfter = 1;
  nic.Poke(Space::kPla, 0xE813, {0x10});
  EXPECT_EQ(AutoloadResetAdapter(&context, &nic.adapter()), 0u);
  EXPECT_EQ(nic.adapter().HandleOpen, 0u);
  EXPECT_EQ(nic.PeekLe(Space::kPla, 0xE813, 1), 0x10u) << "no reset";
  EXPECT_NE(nic.Log().find("#0 Skip AutoloadResetAdapter....\n"), std::string::npos);
}

// Runs the same eFuse write with one option at a time. Either way 0xE813 returns to 0x0C, so that
// value cannot tell the two apart; the reset count can, being 1 for the software reset and 0 for
// the hard one.
TEST(AutoloadResetAdapter, HardOrSoftwareResetAsTheOptionsSay) {
  for (const bool swrc : {false, true}) {
    SCOPED_TRACE(swrc ? "/swrc" : "/hdrst");
    PgNic nic({"chip=KVL3330BvB"});
    IoRequest& context = nic.context();
    context.PgTarget = PG_TARGET_EFUSE;
    context.Command = CMD_WRITE;
    context.Flags.SwReconnect = swrc ? 1 : 0;
    context.Flags.HardResetAfter = swrc ? 0 : 1;
    nic.Poke(Space::kPla, 0xE813, {0x10});
    EXPECT_EQ(AutoloadResetAdapter(&context, &nic.adapter()), 0u);
    EXPECT_EQ(nic.Resets(), swrc ? 1u : 0u);
    EXPECT_EQ(nic.PeekLe(Space::kPla, 0xE813, 1), 0x0Cu) << "the chip came up again";
    EXPECT_EQ(nic.adapter().HandleOpen, 0u);
  }
}

// An eFuse write on a 3480 gives kNone, which returns before any close. The caller then still
// holds an open adapter and has to close it.
TEST(AutoloadResetAdapter, NothingToDoLeavesTheAdapterOpen) {
  PgNic nic({"chip=KVL3480EPU"});
  nic.context().PgTarget = PG_TARGET_EFUSE;
  nic.context().Command = CMD_WRITE;
  EXPECT_EQ(AutoloadResetAdapter(&nic.context(), &nic.adapter()), 0u);
  EXPECT_EQ(nic.adapter().HandleOpen, 1u);
}

// The restart needs the device console tool and a station on disk that it works on too.
TEST(AutoloadResetAdapter, TheRestartBringsTheAdapterBackWithItsContent) {
  struct Case {
    const char* name;
    uint32_t target;
    int32_t command;
    const char* trace;  // what the log shows before the restart
  };
  // For the erase the log must name Update_MAC_NODEID_EFUSE, which tells kPostEraseRestart from
  // the plain restart; the other two cases look for the first line of ResetKvnAdapter.
  const Case cases[] = {
      {"eFuse /w", PG_TARGET_EFUSE, CMD_WRITE, "#0 ResetKvnAdapter ====>\n"},
      {"EEPROM /erase", PG_TARGET_EEPROM, CMD_ERASE, "#0 Update_MAC_NODEID_EFUSE"},
      {"flash /wr", PG_TARGET_FLASH, CMD_FLASH_WRITE, "#0 ResetKvnAdapter ====>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    kvsim::StationSetup setup = kvsim::DefaultStationSetup();
    const std::string dir = (tmp.Path() / "st").string();
    std::string error;
    ASSERT_TRUE(kvsim::CreateStation(dir, setup, &error)) << error;
    std::shared_ptr<kvsim::Station> station = kvsim::Station::Open(dir, &error);
    ASSERT_NE(station, nullptr) << error;
    kvsim::UseStation(station);
    // UseStation covers this process alone. The tool runs in another one and finds the same
    // station through this variable.
    ScopedEnv sim("KVL_SIM", dir);
    ScopedEnv path("PATH", std::string(KV_TOOLS_DIR) + ":" + std::getenv("PATH"));

    // The log goes to a temporary file because the test reads it back at the end.
    auto context = CreateIoRequest(std::tmpfile());
    Adapter& adapter = context->Adapters[0];
    adapter.Device = kvsim::testing::OpenDevice(0);
    IdentifyForTest(*context, adapter, station->adapter(0).desc());
    context->DbgMsgLevel |= DBG_TRACE;
    context->PgTarget = c.target;
    (c.target == PG_TARGET_FLASH ? context->FlashCommand : context->Command) = c.command;
    // Stored after the device was opened, so 0xE818 shows these bytes once the chip has reloaded
    // its content.
    StoreRecords(station->adapter(0), {PlaRecord(0xE818, {0x0A, 0x02, 0xFB, 0x03})});

    EXPECT_EQ(AutoloadResetAdapter(context.get(), &adapter), 0u);
    EXPECT_EQ(station->restart_count(0), 1u);
    // Checked before the device is opened again, since that adds a handle.
    EXPECT_EQ(station->open_handles(), 0u);
    KvlDeviceEntry again = kvsim::testing::OpenDevice(0);
    EXPECT_EQ(kvsim::testing::ReadLe(again, KVL_SPACE_PLA, 0xE818, 4), 0x03FB020Au);
    EXPECT_EQ(API_Close(again.Handle), 1u);
    // Buffered output has to be flushed and the position set back before the same stream can be
    // read. The count from fread then cuts the 8192-byte buffer down to the text that was there.
    std::fflush(context->LogFile);
    std::rewind(context->LogFile);
    std::string log(8192, '\0');
    log.resize(std::fread(log.data(), 1, log.size(), context->LogFile));
    std::fclose(context->LogFile);
    EXPECT_NE(log.find(c.trace), std::string::npos) << log;
    // The station belongs to this pass, so the process is taken off it before the next pass
    // creates another.
    kvsim::UseStation(nullptr);
  }
}

}  // namespace KV_UNITY_ID
