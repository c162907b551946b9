/*
 * Clears and sets a chip's breakpoint registers from constant tables picked by the IC code in the
 * context. Clearing walks a list of zero writes and waits and stops at the first failure. Setting
 * runs the USB table, then the PLA table, then for some flash targets a last enabling step. These
 * operations return 0 for success, while the register transfers below them return 0 for failure,
 * so the helpers turn the result around.
 */
#include "patch/device/breakpoints.h"

#include <array>
#include <span>

#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/device/device_wait.h"
#include "patch/device/guarded_access.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_steps.h"
#include "patch/device/register_type.h"

namespace {

constexpr uint8_t kPla = REG_PLA;
constexpr uint8_t kUsb = REG_USB;
using Op = StepOp;

// --- Clearing: zeros written over the registers, in the order each chip needs.

enum class ClearOp : uint8_t { kZero, kSettle };

// A settle step uses only `op`; its other fields are ignored.
struct ClearStep {
  ClearOp op;
  uint8_t type;
  uint16_t first;
  uint16_t last;  // registers from `first` to `last`, each `width` bytes
  // Also the stride of the address loop, so a zero step must never have width 0: the loop would
  // not end.
  uint8_t width;
};

// `last` is included: Zero(kPla, 0xFC2A, 0xFC36) makes seven 2-byte writes, at 0xFC2A, 0xFC2C and
// so on up to 0xFC36.
constexpr ClearStep Zero(uint8_t type, uint16_t first, uint16_t last, uint8_t width = 2) {
  return {ClearOp::kZero, type, first, last, width};
}
constexpr ClearStep Zero(uint8_t type, uint16_t address) {
  return Zero(type, address, address);
}
// Width 0 does no harm here, because RunClearStep returns before it reaches the address loop.
constexpr ClearStep kSettle{ClearOp::kSettle, 0, 0, 0, 0};

// clang-format off
constexpr ClearStep kClear3320[] = {
    Zero(kPla, 0xFC28), Zero(kPla, 0xFC2A, 0xFC36), Zero(kUsb, 0xFC28, 0xFC36), kSettle,
    Zero(kPla, 0xFC26), Zero(kUsb, 0xFC26),
};
// PLA registers only. As in the 3320 and 3330 lists, 0xFC26 waits until the addresses are zero and
// the settling time has passed.
constexpr ClearStep kClear3310[] = {
    Zero(kPla, 0xFC28), Zero(kPla, 0xFC2A, 0xFC36), kSettle, Zero(kPla, 0xFC26),
};
// 0xFC38 goes first and as a single byte, so 0xFC39 keeps its value.
constexpr ClearStep kClear3330[] = {
    Zero(kPla, 0xFC38, 0xFC38, 1), Zero(kUsb, 0xFC38, 0xFC38, 1), Zero(kPla, 0xFC28, 0xFC36),
    Zero(kUsb, 0xFC28, 0xFC36), kSettle, Zero(kPla, 0xFC26), Zero(kUsb, 0xFC26),
};
// This list has no settle step. The USB side reaches further than in the other lists, up to
// 0xFC48, and USB 0xFC26 is the very last write.
constexpr ClearStep kClearLater[] = {
    Zero(kUsb, 0xFC38, 0xFC38, 1), Zero(kPla, 0xFC28), Zero(kPla, 0xFC2A, 0xFC36),
    Zero(kPla, 0xFC26), Zero(kUsb, 0xFC48), Zero(kUsb, 0xFC28, 0xFC44), Zero(kUsb, 0xFC46),
    Zero(kUsb, 0xFC26),
};
// clang-format on

struct ClearSequence {
  // The sets of the table do not overlap, so the order of the rows does not matter.
  CodeSet icCodes;
  bool waitForIdleMcu;
  std::span<const ClearStep> steps;
};

// Codes 7 and 8 share the steps of 6 and 9 and differ only in the wait for the MCU. Code 12 has no
// row.
constexpr ClearSequence kClearSequences[] = {
    {Codes({3, 4}), false, kClear3320},
    {Codes({5}), false, kClear3310},
    {Codes({6, 9}), false, kClear3330},
    {Codes({7, 8}), true, kClear3330},
    {Codes({10, 11, 13, 14}), false, kClearLater},
};

// --- Setting: the breakpoint values of each chip's patch code.

// clang-format off
constexpr RegisterStep kUsbBreakpointsIc8[] = {
    {kUsb, 0xFC26, 2, Op::kSet, 0xA000}, {kUsb, 0xFC28, 2, Op::kSet, 0x3B34},
    {kUsb, 0xFC2A, 2, Op::kSet, 0x027C}, {kUsb, 0xFC2C, 2, Op::kSet, 0x1634},
    {kUsb, 0xFC2E, 2, Op::kSet, 0x10D6}, {kUsb, 0xFC30, 2, Op::kSet, 0x0FD2},
    {kUsb, 0xFC32, 2, Op::kSet, 0x0000}, {kUsb, 0xFC34, 2, Op::kSet, 0x0000},
    {kUsb, 0xFC36, 2, Op::kSet, 0x0000}, {kUsb, 0xFC38, 2, Op::kSet, 0x001F},
};
// 0xFC28 is left out on purpose of order: for codes 3 to 5 it is written by the enabling step,
// kEnableIc3 or kEnableIc4.
constexpr RegisterStep kPlaBreakpoints3320[] = {{kPla, 0xFC26, 2, Op::kSet, 0x8000}};
constexpr RegisterStep kPlaBreakpointsIc6[] = {
    {kPla, 0xFC26, 2, Op::kSet, 0x8000}, {kPla, 0xFC28, 2, Op::kSet, 0x092D}};
constexpr RegisterStep kPlaBreakpointsIc8[] = {
    {kPla, 0xFC26, 2, Op::kSet, 0x8000}, {kPla, 0xFC28, 2, Op::kSet, 0x09E8}};
constexpr RegisterStep kPlaBreakpointsIc9[] = {
    {kPla, 0xFC26, 2, Op::kSet, 0x8000}, {kPla, 0xFC28, 2, Op::kSet, 0x0B5A}};

constexpr RegisterStep kEnableIc3[] = {{kPla, 0xFC28, 2, Op::kSet, 0x0B1B}};
constexpr RegisterStep kEnableIc4[] = {{kPla, 0xFC28, 2, Op::kSet, 0x0B61}};
// kOr adds bit 0 to what 0xFC38 holds, while codes 8 and 9 overwrite the whole 16-bit value.
constexpr RegisterStep kEnableIc6[] = {{kPla, 0xFC38, 2, Op::kOr, 0x0001}};
constexpr RegisterStep kEnableIc8[] = {{kPla, 0xFC38, 2, Op::kSet, 0x0001}};
// clang-format on

constexpr IcSteps kUsbBreakpoints[] = {{Codes({8}), kUsbBreakpointsIc8}};
constexpr IcSteps kPlaBreakpoints[] = {
    {Codes({3, 4, 5}), kPlaBreakpoints3320},
    {Codes({6, 7}), kPlaBreakpointsIc6},
    {Codes({8}), kPlaBreakpointsIc8},
    {Codes({9}), kPlaBreakpointsIc9},
};
constexpr IcSteps kEnableBreakpoints[] = {
    {Codes({3}), kEnableIc3},
    {Codes({4, 5}), kEnableIc4},
    {Codes({6, 7}), kEnableIc6},
    {Codes({8, 9}), kEnableIc8},
};

// Turns the true or false of the step runner into the 0 or 255 that callers of this file expect.
uint32_t RunSteps(IoRequest* context, Adapter* adapter, std::span<const RegisterStep> steps) {
  return RunRegisterSteps(context, adapter, steps, OnFailure::kStop) ? 0 : kPatchCodeFailed;
}

// Null means that the chip has nothing to clear; the caller treats that as success.
const ClearSequence* ClearSequenceOf(int32_t icCode) {
  for (const ClearSequence& sequence : kClearSequences) {
    if (sequence.icCodes.Has(icCode)) {
      return &sequence;
    }
  }
  return nullptr;
}

// The MCU must not be inside a breakpoint handler while its breakpoints go away.
bool WaitForIdleMcu(IoRequest* context, Adapter* adapter) {
  constexpr uint16_t kMcuStatus = 0xE404;
  // A busy MCU is read 20 times with 19 waits of 10 ms between, so giving up takes about 190 ms.
  for (uint32_t read = 1; read <= kMcuIdlePolls; ++read) {
    uint8_t status = 0;
    // Without this check a failed read could leave `status` at 0, which would pass for an idle
    // MCU.
    if (ReadRegByte(context, adapter, REG_USB, kMcuStatus, status) == 0) {
      return false;
    }
    if ((status & 0x01) == 0) {
      return true;
    }
    // No wait follows the last read, since no further read would profit from it.
    if (read < kMcuIdlePolls) {
      DeviceWait(context, kMcuIdlePollMs);
    }
  }
  Report(context, DBG_TRACE, 0, "#%d MCU still busy\n", adapter->NicIndex);
  return false;
}

bool RunClearStep(IoRequest* context, Adapter* adapter, const ClearStep& step) {
  if (step.op == ClearOp::kSettle) {
    DeviceWait(context, kBreakpointSettleMs);
    return true;
  }
  // Two zeros are enough because the tables use widths 1 and 2; a wider step needs a longer array.
  constexpr std::array<uint8_t, 2> kZeros{};
  // The counter has 32 bits so that it can step past a `last` near 0xFFFF instead of wrapping
  // round.
  for (uint32_t address = step.first; address <= step.last; address += step.width) {
    if (WriteRegs(context, adapter, step.type, static_cast<uint16_t>(address), kZeros.data(),
                  step.width) == 0) {
      return false;
    }
  }
  return true;
}

bool IsFlashTarget(const IoRequest* context) {
  return (context->PgTarget & PG_TARGET_FLASH) != 0;
}

}  // namespace

uint32_t KV_ISRAM_DisableBP(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d KV_ISRAM_DisableBP...\n", adapter->NicIndex);
  const ClearSequence* sequence = ClearSequenceOf(context->IcCode);
  if (sequence == nullptr) {
    return 0;
  }
  // The wait comes before the first write, so a busy MCU leaves the breakpoints as they were.
  if (sequence->waitForIdleMcu && !WaitForIdleMcu(context, adapter)) {
    return kPatchCodeFailed;
  }
  // A failure part way leaves the earlier registers cleared and the rest unchanged; nothing is
  // restored.
  for (const ClearStep& step : sequence->steps) {
    if (!RunClearStep(context, adapter, step)) {
      return kPatchCodeFailed;
    }
  }
  return 0;
}

uint32_t KV_ISRAM_ConfigBP(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "KV_ISRAM_ConfigBP");
  // When the USB part fails, the PLA registers are not touched.
  if (const uint32_t result = KV_USB_ISRAM_ConfigBP(context, adapter); result != 0) {
    return result;
  }
  return KV_PLA_ISRAM_ConfigBP(context, adapter);
}

// The USB table has an entry for IC code 8 only.
uint32_t KV_USB_ISRAM_ConfigBP(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d KV_USB_ISRAM_ConfigBP...\n", adapter->NicIndex);
  return RunSteps(context, adapter, StepsForIc(kUsbBreakpoints, context->IcCode));
}

uint32_t KV_PLA_ISRAM_ConfigBP(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d KV_PLA_ISRAM_ConfigBP...\n", adapter->NicIndex);
  if (const uint32_t result =
          RunSteps(context, adapter, StepsForIc(kPlaBreakpoints, context->IcCode));
      result != 0) {
    return result;
  }
  // Enabling comes after the PLA values, so a failure there returns before any breakpoint is
  // enabled.
  if (IsFlashTarget(context) && context->Flash.FlashSwWaveform == 0) {
    return KV_PLA_ISRAM_EnableBP(context, adapter);
  }
  Report(context, DBG_TRACE, 0, "#%d KV_PLA_ISRAM_EnableBP...\n", adapter->NicIndex);
  return 0;
}

// What enabling means depends on the chip: codes 3 to 5 get the value of 0xFC28, codes 6 to 9 get
// bit 0 of 0xFC38.
uint32_t KV_PLA_ISRAM_EnableBP(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d KV_PLA_ISRAM_EnableBP...\n", adapter->NicIndex);
  return RunSteps(context, adapter, StepsForIc(kEnableBreakpoints, context->IcCode));
}
