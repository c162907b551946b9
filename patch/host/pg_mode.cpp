/*
 * Quiets the adapter before programming and brings it back afterwards. EnterPGMode calls the
 * driver's interface first, then sets the chip's registers, powers the PHY down and waits for the
 * link to drop; LeavePGMode restores the chip, then calls the driver and resets the adapter.
 * DrvSuppPgModeApi decides the driver call in both, so it must keep its value in between or the
 * calls lose their pairing.
 */
#include "patch/host/pg_mode.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "kvldiag.h"
#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/device/breakpoints.h"
#include "patch/device/device_wait.h"
#include "patch/device/gphy_access.h"
#include "patch/device/guarded_access.h"
#include "patch/device/op_trace.h"
#include "patch/device/power_sequences.h"
#include "patch/device/register_steps.h"
#include "patch/device/register_type.h"
#include "patch/host/chip_reset.h"

namespace {

// Other families skip the register work and get only the driver calls, the link wait and the final
// reset.
constexpr uint32_t kProgrammedFamilies = FAMILY_3320 | FAMILY_3330 | FAMILY_3360;

using Op = StepOp;
// ANDing with 0xFD clears bit 1 and keeps the rest: 0x06 becomes 0x04.
constexpr RegisterStep kCloseClockGate[] = {{REG_PLA, 0xC0B0, 1, Op::kAnd, 0xFD}};
constexpr RegisterStep kFlashExtraEnable[] = {{REG_PLA, 0xE84C, 1, Op::kOr, 0x10}};
constexpr CodeSet kClockGateChips = Codes({8, 9, 10, 11, 13, 14});
constexpr CodeSet kUsbBufferChips = Codes({13, 14});

// The 3360's USB buffer RAM, cleared a double word at a time.
constexpr uint16_t kUsbBufferFirst = 0x9000;
// The last address written, not the end: 0x9000 to 0x9BFC in steps of 4 makes 768 writes, 3072
// bytes.
constexpr uint16_t kUsbBufferLast = 0x9BFC;

// The PHY's control register through the window, with auto-negotiation on.
constexpr uint16_t kPhyPage = 0xA000;
constexpr uint16_t kPhyControl = 0xB400;
// The powered-up value plus bit 11, the power-down bit of the standard PHY control register.
constexpr uint16_t kPhyPoweredDown = 0x1800;
constexpr uint16_t kPhyPoweredUp = 0x1000;

bool IsProgrammedFamily(const IoRequest* context) {
  return (context->FamilyBits & kProgrammedFamilies) != 0;
}

void ClearUsbBuffer(IoRequest* context, Adapter* adapter) {
  constexpr std::array<uint8_t, 4> kZeros{};
  for (uint32_t address = kUsbBufferFirst; address <= kUsbBufferLast; address += 4) {
    WriteRegs(context, adapter, REG_USB, static_cast<uint16_t>(address), kZeros.data(), 4);
  }
}

// The PHY goes down last, after traffic and power saving are off. The register steps run with
// kGoOn, so a failing one does not end the sequence.
void QuietChip(IoRequest* context, Adapter* adapter) {
  const int32_t ic = context->IcCode;
  if (kClockGateChips.Has(ic)) {
    RunRegisterSteps(context, adapter, kCloseClockGate, OnFailure::kGoOn);
  }
  if (context->Flash.FlashExtraEnable != 0) {
    RunRegisterSteps(context, adapter, kFlashExtraEnable, OnFailure::kGoOn);
  }
  if (context->Flash.FlashSwWaveform == 0 && context->HwSuppFlashVer > 1) {
    DisableU1U2(context, adapter);
    DisableALDPS(context, adapter);
  }
  DisableTxRx(context, adapter);
  DisablePowerSavingMode(context, adapter);
  if (kUsbBufferChips.Has(ic)) {
    ClearUsbBuffer(context, adapter);
  }
  Report(context, DBG_TRACE, 0, "#%d DisableGphy...\n", adapter->NicIndex);
  WriteGPhyUshort(context, adapter, kPhyPage, kPhyControl, kPhyPoweredDown);
}

// Polls at most kLinkPolls times, kLinkPollMs apart. A link that stays up only brings a hint;
// programming goes on.
void WaitForLinkDown(IoRequest* context, Adapter* adapter) {
  uint32_t waits = 0;
  while (waits < kLinkPolls && API_IsLink(&adapter->Device) != 0) {
    DeviceWait(context, kLinkPollMs);
    ++waits;
  }
  if (waits == kLinkPolls) {
    ConsolePrint(context, DBG_INFO, kColorDarkYellow, " Unplug LAN cable is preferred\n");
  }
}

// With /swrc after the content commands of a chip that reconnects by software, the USB patch
// stays armed: the software reset that ends the run needs it.
bool KeepsBreakpoints(const IoRequest* context) {
  // Either target is enough, but all four conditions below must hold together.
  const bool content = (context->PgTarget & (PG_TARGET_EEPROM | PG_TARGET_EFUSE)) != 0;
  const std::initializer_list<int32_t> commands = {CMD_WRITE, CMD_NODE_ID, CMD_VID_PID,
                                                   CMD_BCD_DEVICE};
  const bool command =
      std::find(commands.begin(), commands.end(), context->Command) != commands.end();
  return content && command && context->HwSuppSwReconnect == 1 && context->Flags.SwReconnect != 0;
}

}  // namespace

uint32_t EnterPGMode(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "EnterPGMode");
  if (context->DrvSuppPgModeApi != 0) {
    API_Usb_EnterPGMode(&adapter->Device);
  }
  if (IsProgrammedFamily(context)) {
    QuietChip(context, adapter);
  }
  WaitForLinkDown(context, adapter);
  return 0;
}

uint32_t LeavePGMode(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "LeavePGMode");
  uint32_t result = 0;
  if (IsProgrammedFamily(context)) {
    // Comes before the autoload and the reset, so the patch is disarmed by then unless the
    // software reconnect needs it.
    if (!KeepsBreakpoints(context)) {
      KV_ISRAM_DisableBP(context, adapter);
    }
    if (context->SwAutoloadPending != 0) {
      // A failure is kept for the return value but does not stop the steps below, so the PHY is
      // still powered up again.
      result = SWAutoload(context, adapter);
    }
    Report(context, DBG_TRACE, 0, "#%d EnableGphy...\n", adapter->NicIndex);
    WriteGPhyUshort(context, adapter, kPhyPage, kPhyControl, kPhyPoweredUp);
    EnablePowerSavingMode(context, adapter);
  }
  if (context->DrvSuppPgModeApi != 0) {
    API_Usb_LeavePGMode(&adapter->Device);
  }
  // Runs for every family and after the driver has left PG mode; its outcome does not reach the
  // result.
  AutoloadResetAdapter(context, adapter);
  return result;
}
