/*
 * Ends programming by making the chip reload what was stored. AutoloadResetAdapter asks
 * ChooseResetAction, which goes from the target to the family, command and options, and then runs
 * the chosen reset or restart, or nothing. SWAutoload stands apart: it has the chip replay its
 * content while the adapter stays open, so it must run before a reset that closes it. The register
 * writes come from constant step tables run by RunRegisterSteps. With AutoloadResetEnabled clear,
 * SWAutoload does nothing and AutoloadResetAdapter just closes the adapter.
 */
#include "patch/host/chip_reset.h"

#include <algorithm>
#include <initializer_list>
#include <span>

#include "kvldiag.h"
#include "patch/adapter/close_adapter.h"
#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/device/device_wait.h"
#include "patch/device/guarded_access.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_steps.h"
#include "patch/device/register_type.h"
#include "patch/flows/post_erase_reload.h"
#include "patch/host/adapter_restart.h"

namespace {

// FAMILY_3480 is not among these, so its EEPROM and eFuse targets end without a reset, and its
// flash target has rules of its own in FlashResetAction.
constexpr uint32_t kProgrammedFamilies = FAMILY_3320 | FAMILY_3330 | FAMILY_3360;
constexpr uint32_t kContentTargets = PG_TARGET_EEPROM | PG_TARGET_EFUSE;

using Op = StepOp;

// clang-format off
// The 3320 drops off the bus as it resets: the write may fail and still have done its work.
constexpr RegisterStep k3320Reset[] = {{REG_USB_SKIP_FAIL, 0xD800, 1, Op::kOr, 0x01}};
// The order matters: bit 8 of 0xD81C enables the reset that the second step triggers with bit 2 of
// 0xD430.
constexpr RegisterStep kIc8Reset[] = {
    {REG_USB, 0xD81C, 2, Op::kOr, 0x0100},
    {REG_USB, 0xD430, 2, Op::kOr, 0x0004},
};
constexpr RegisterStep kEarly3330Reset[] = {{REG_USB, 0xD430, 2, Op::kOr, 0x0004}};
// Bit 0 of the same register whose bit 1 starts the autoload, so the step ORs its bit in and keeps
// the others.
constexpr RegisterStep kLaterReset[] = {{REG_USB, 0xCFFE, 1, Op::kOr, 0x01}};
// clang-format on

struct ResetRow {
  uint32_t families;
  CodeSet icCodes;
  std::span<const RegisterStep> steps;
};

// The first match wins, so the 3330 rows with named IC codes must stand before the kAnyCode row:
// code 8 stops at kIc8Reset, while code 10 falls through to kLaterReset. No row covers the 3480.
constexpr ResetRow kResetRows[] = {
    {FAMILY_3320, kAnyCode, k3320Reset},
    {FAMILY_3330, Codes({8}), kIc8Reset},
    {FAMILY_3330, Codes({6, 7, 9}), kEarly3330Reset},
    {FAMILY_3330, kAnyCode, kLaterReset},
    {FAMILY_3360, kAnyCode, kLaterReset},
};

constexpr uint16_t kAutoloadRegister = 0xCFFE;  // USB
constexpr uint8_t kAutoloadBit = 0x02;
constexpr RegisterStep kStartAutoload[] = {{REG_USB, kAutoloadRegister, 1, Op::kOr, kAutoloadBit}};
constexpr CodeSet kAutoloadChips = Codes({10, 11, 13, 14});

bool OneOf(int32_t value, std::initializer_list<int32_t> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// /swrc and /hdrst choose how the chip reloads after the content commands.
ResetAction ReconnectAction(const IoRequest* context) {
  // Tested first, so the software reset wins when both options are set.
  if (context->Flags.SwReconnect != 0) {
    return ResetAction::kSwReset;
  }
  if (context->Flags.HardResetAfter != 0) {
    return ResetAction::kHardReset;
  }
  return ResetAction::kRestart;
}

// For the programmed families a software waveform means no reset and anything else a restart,
// whatever the command and options. The 3480 heeds the options for four commands:
// CMD_PRODUCT_STRING with HardResetAfter gives kHardReset, but CMD_FLASH_WRITE with the same
// option gives kRestart.
ResetAction FlashResetAction(const IoRequest* context) {
  if ((context->FamilyBits & kProgrammedFamilies) != 0) {
    return context->Flash.FlashSwWaveform != 0 ? ResetAction::kNone : ResetAction::kRestart;
  }
  if ((context->FamilyBits & FAMILY_3480) != 0) {
    return OneOf(context->FlashCommand, {CMD_WRITE, CMD_NODE_ID, CMD_VID_PID, CMD_PRODUCT_STRING})
               ? ReconnectAction(context)
               : ResetAction::kRestart;
  }
  return ResetAction::kNone;
}

// The reconnect options count for the four listed commands. CMD_READ with both options set still
// gives kRestart, and CMD_ERASE gives kPostEraseRestart whatever they say.
ResetAction ContentResetAction(const IoRequest* context) {
  if ((context->FamilyBits & kProgrammedFamilies) == 0) {
    return ResetAction::kNone;
  }
  if (OneOf(context->Command, {CMD_WRITE, CMD_NODE_ID, CMD_VID_PID, CMD_BCD_DEVICE})) {
    return ReconnectAction(context);
  }
  return context->Command == CMD_ERASE ? ResetAction::kPostEraseRestart : ResetAction::kRestart;
}

// The bcdDevice the driver knows must stay until the adapter restarts.
void RestoreBcdDevice(IoRequest* context, Adapter* adapter) {
  const uint16_t reg = context->RegMap[2];
  uint16_t bcd = 0;
  // Without a value read there is nothing to compare, so a failed read ends here like an equal
  // value. With 0x3105 in the register and 0x3100 in BcdDevID, 0x3100 is written back.
  if (ReadRegWord(context, adapter, REG_USB, reg, bcd) == 0 || bcd == adapter->BcdDevID) {
    return;
  }
  WriteRegWord(context, adapter, REG_USB, reg, adapter->BcdDevID);
  DbgPrint(context, DBG_TRACE, "#%d BCDDEV = %x pAdapter->BcdDevID = %x\n", adapter->NicIndex, bcd,
           adapter->BcdDevID);
  LogPrint(context, DBG_TRACE, context->LogFile, "#%d BCDDEV = %x, pAdapter->BcdDevID = %x\n",
           adapter->NicIndex, bcd, adapter->BcdDevID);
}

// True once the chip has cleared the autoload bit.
bool AutoloadDone(IoRequest* context, Adapter* adapter) {
  // The wait comes before each read, so a chip that never finishes costs 50 reads and about 5
  // seconds. A failed read ends the wait at once and counts as not done.
  for (uint32_t poll = 0; poll < kAutoloadPolls; ++poll) {
    DeviceWait(context, kAutoloadPollMs);
    uint8_t value = 0;
    if (ReadRegByte(context, adapter, REG_USB, kAutoloadRegister, value) == 0) {
      return false;
    }
    if ((value & kAutoloadBit) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Flash is tested first, so a target with both flash and content bits follows the flash rules,
// which look at FlashCommand and not at Command.
ResetAction ChooseResetAction(const IoRequest* context) {
  if ((context->PgTarget & PG_TARGET_FLASH) != 0) {
    return FlashResetAction(context);
  }
  if ((context->PgTarget & kContentTargets) != 0) {
    return ContentResetAction(context);
  }
  return ResetAction::kNone;
}

uint32_t AutoloadResetAdapter(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "AutoloadResetAdapter");
  if (context->AutoloadResetEnabled == 0) {
    Report(context, DBG_TRACE, 0, "#%d Skip AutoloadResetAdapter....\n", adapter->NicIndex);
    CloseAdapter(context, adapter);
    return 0;
  }
  // kNone returns with the adapter still open; the other actions end in a function that closes it.
  switch (ChooseResetAction(context)) {
    case ResetAction::kNone:
      return 0;
    case ResetAction::kRestart:
      return ResetKvnAdapter(context, adapter);
    case ResetAction::kSwReset:
      return SWReset(context, adapter);
    case ResetAction::kHardReset:
      return UsbHardReset(context, adapter);
    case ResetAction::kPostEraseRestart:
      // Needs the open adapter, so it must come before ResetKvnAdapter, which closes it.
      Update_MAC_NODEID_EFUSE(context, adapter);
      return ResetKvnAdapter(context, adapter);
  }
  return 0;
}

uint32_t SWAutoload(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "SWAutoload");
  if (context->AutoloadResetEnabled == 0) {
    return 0;
  }
  if (!kAutoloadChips.Has(context->IcCode)) {
    Report(context, DBG_TRACE, 0, "#%d Bypass SWAutoload\n", adapter->NicIndex);
    return 0;
  }
  // A start that did not reach the chip must not pass for a finished autoload.
  if (!RunRegisterSteps(context, adapter, kStartAutoload, OnFailure::kStop) ||
      !AutoloadDone(context, adapter)) {
    Report(context, DBG_INFO, kColorRed, "#%d SWAutoload fail!!!\n", adapter->NicIndex);
    return kSwAutoloadFailed;
  }
  // With either option a reset reconnects the device, and the new bcdDevice may then be seen.
  // Otherwise the value the driver knows has to go back until the restart.
  if (context->Flags.SwReconnect == 0 && context->Flags.HardResetAfter == 0) {
    RestoreBcdDevice(context, adapter);
  }
  return 0;
}

// A chip that matches no row, such as a 3480, gets no write and is just closed. The steps go on
// after a failure, so a chip that drops off the bus during its reset still reaches CloseAdapter.
uint32_t SWReset(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d SWReset...\n", adapter->NicIndex);
  for (const ResetRow& row : kResetRows) {
    if ((context->FamilyBits & row.families) != 0 && row.icCodes.Has(context->IcCode)) {
      RunRegisterSteps(context, adapter, row.steps, OnFailure::kGoOn);
      break;
    }
  }
  return CloseAdapter(context, adapter);
}

// A request the driver turns down is logged but does not change the result or the order: the
// adapter is closed either way.
uint32_t UsbHardReset(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d UsbHardReset...\n", adapter->NicIndex);
  if (API_UsbExtDbgFlag(&adapter->Device, KVL_EXT_DBG_HARD_RESET) == 0) {
    Report(context, DBG_INFO, kColorRed, "#%d UsbHardReset fail!!!\n", adapter->NicIndex);
  }
  return CloseAdapter(context, adapter);
}
