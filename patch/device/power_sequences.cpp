/*
 * Runs fixed register sequences that switch a chip's power saving, transmitter and receiver, and
 * USB link states. Each family operation pairs a trace name with three step tables; the family
 * bits in the context pick one, and the step runner carries it out in order. ALDPS is handled
 * apart, because it starts with a PHY register and ends with a settling wait. These functions
 * return nothing, so a caller that needs to know about a lost chip has to look at the context.
 */
#include "patch/device/power_sequences.h"

#include <span>

#include "patch/base/print.h"
#include "patch/device/device_wait.h"
#include "patch/device/gphy_access.h"
#include "patch/device/register_steps.h"
#include "patch/device/register_type.h"

namespace {

constexpr uint8_t kPla = REG_PLA;
constexpr uint8_t kUsb = REG_USB;
using Op = StepOp;

// clang-format off
constexpr RegisterStep k3320DisablePowerSaving[] = {
    {kPla, 0xE84C, 1, Op::kAnd, 0x3F},
    {kPla, 0xE0C0, 2, Op::kSet, 0x0181},
    {kPla, 0xE0C2, 2, Op::kSet, 0x0101},
    {kPla, 0xE022, 2, Op::kSet, 0x0009},
};
// Only the first step keeps old bits: 0xBF clears bit 6 of 0xE84C. The kSet steps replace whole
// registers, so their former values are not saved for later.
constexpr RegisterStep k3330DisablePowerSaving[] = {
    {kPla, 0xE84C, 1, Op::kAnd, 0xBF},
    {kPla, 0xE0C0, 2, Op::kSet, 0x0080},
    {kPla, 0xE0CA, 2, Op::kSet, 0x0000},
    {kPla, 0xE0CC, 2, Op::kSet, 0x0100},
    {kPla, 0xE0CE, 2, Op::kSet, 0x0000},
};
constexpr RegisterStep k3360DisablePowerSaving[] = {
    {kPla, 0xE0CA, 2, Op::kAnd, 0x7FFF},
};

// Undoes the AND with 0x3F in the disabling table: 0xC0 sets bits 6 and 7 of 0xE84C again.
constexpr RegisterStep k3320EnablePowerSaving[] = {
    {kPla, 0xE84C, 1, Op::kOr, 0xC0},
    {kPla, 0xE0C0, 2, Op::kSet, 0x4F07},
    {kPla, 0xE0C2, 2, Op::kSet, 0x0701},
    {kPla, 0xE022, 2, Op::kSet, 0x000F},
};
constexpr RegisterStep k3330EnablePowerSaving[] = {
    {kPla, 0xE0C0, 2, Op::kSet, 0x0F87},
    {kPla, 0xE0CA, 2, Op::kSet, 0x8007},
    {kPla, 0xE0CC, 2, Op::kSet, 0x0107},
    {kPla, 0xE0CE, 2, Op::kSet, 0x1939},
};
// The kAndOr step keeps the high byte of 0xE0CA, sets bit 15, which the disabling table clears,
// and leaves 0x06 in the low byte: 0x0081 becomes 0x8006.
constexpr RegisterStep k3360EnablePowerSaving[] = {
    {kPla, 0xE0C0, 2, Op::kSet, 0x4043},
    {kPla, 0xE0CA, 2, Op::kAndOr, 0xFF06, 0x8006},
    {kPla, 0xE0CE, 2, Op::kOr, 0x0040},
};

constexpr RegisterStep kTxRxReset[] = {
    {kPla, 0xE813, 1, Op::kSet, 0x10},
};
// 0xF3 clears bits 2 and 3 and keeps the rest, while kTxRxReset overwrites the whole byte.
constexpr RegisterStep k3360TxRxOff[] = {
    {kPla, 0xE813, 1, Op::kAnd, 0xF3},
};

// The two steps together zero the six bytes from 0xD490 to 0xD495.
constexpr RegisterStep kU1U2TimersOff[] = {
    {kUsb, 0xD490, 4, Op::kSet, 0},
    {kUsb, 0xD494, 2, Op::kSet, 0},
};
constexpr RegisterStep k3360U1U2Off[] = {
    {kUsb, 0xCFD8, 2, Op::kAnd, 0xFFFE},
};

constexpr RegisterStep kUsbAldpsOff[] = {
    {kUsb, 0xD848, 2, Op::kAnd, 0xFFF7},
};
// clang-format on

struct FamilySequence {
  const char* name;
  std::span<const RegisterStep> family3320;
  std::span<const RegisterStep> family3330;
  std::span<const RegisterStep> family3360;
};

constexpr FamilySequence kDisablePowerSaving{"DisablePowerSavingMode", k3320DisablePowerSaving,
                                             k3330DisablePowerSaving, k3360DisablePowerSaving};
constexpr FamilySequence kEnablePowerSaving{"EnablePowerSavingMode", k3320EnablePowerSaving,
                                            k3330EnablePowerSaving, k3360EnablePowerSaving};
constexpr FamilySequence kDisableTxRx{"DisableTxRx", kTxRxReset, kTxRxReset, k3360TxRxOff};
constexpr FamilySequence kDisableU1U2{"DisableU1U2", kU1U2TimersOff, kU1U2TimersOff, k3360U1U2Off};

// The first matching family bit wins. A chip with none of the three gets an empty span, so Run
// still traces the operation but touches no register.
std::span<const RegisterStep> StepsOf(const IoRequest* context, const FamilySequence& sequence) {
  if ((context->FamilyBits & FAMILY_3320) != 0) {
    return sequence.family3320;
  }
  if ((context->FamilyBits & FAMILY_3330) != 0) {
    return sequence.family3330;
  }
  if ((context->FamilyBits & FAMILY_3360) != 0) {
    return sequence.family3360;
  }
  return {};
}

void Run(IoRequest* context, Adapter* adapter, const FamilySequence& sequence) {
  Report(context, DBG_TRACE, 0, "#%d %s...\n", adapter->NicIndex, sequence.name);
  RunRegisterSteps(context, adapter, StepsOf(context, sequence), OnFailure::kGoOn);
}

constexpr uint16_t kPhyPage = 0xA000;
constexpr uint16_t kPhyPowerSave = 0xB430;
constexpr uint16_t kPhyAldps = 0x0004;

// The codes are not one range: 12 lies between them and is left out.
bool HasUsbAldps(int32_t icCode) {
  return icCode == 10 || icCode == 11 || icCode == 13 || icCode == 14;
}

}  // namespace

void DisablePowerSavingMode(IoRequest* context, Adapter* adapter) {
  Run(context, adapter, kDisablePowerSaving);
}

void EnablePowerSavingMode(IoRequest* context, Adapter* adapter) {
  Run(context, adapter, kEnablePowerSaving);
}

void DisableTxRx(IoRequest* context, Adapter* adapter) {
  Run(context, adapter, kDisableTxRx);
}

void DisableU1U2(IoRequest* context, Adapter* adapter) {
  Run(context, adapter, kDisableU1U2);
}

void DisableALDPS(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d DisableALDPS...\n", adapter->NicIndex);
  uint16_t value = 0;
  // The write is made only when the read returns 0, since the new value is built from the old one.
  // Clearing kPhyAldps changes bit 2 alone.
  if (ReadGPhyUshort(context, adapter, kPhyPage, kPhyPowerSave, value) == 0) {
    WriteGPhyUshort(context, adapter, kPhyPage, kPhyPowerSave,
                    static_cast<uint16_t>(value & ~kPhyAldps));
  }
  if (HasUsbAldps(context->IcCode)) {
    RunRegisterSteps(context, adapter, kUsbAldpsOff, OnFailure::kGoOn);
  }
  // The wait comes last and is unconditional, so it also follows a failed PHY read or a chip
  // without the USB step.
  DeviceWait(context, kAldpsSettleMs);
}
