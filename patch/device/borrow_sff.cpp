/*
 * Takes the serial-flash interface over by running short lists of register steps, chosen by the
 * chip's flash version and by who drives the waveform. KV_ISRAM_PatchPGFlash is the entry: it runs
 * BeforeBSFF where that applies and then BorrowSFF. Both poll the same status bit through
 * WaitForFreeFlash, and neither reports a failure to its caller.
 */
#include "patch/device/borrow_sff.h"

#include "patch/base/print.h"
#include "patch/device/device_wait.h"
#include "patch/device/guarded_access.h"
#include "patch/device/op_trace.h"
#include "patch/device/power_sequences.h"
#include "patch/device/register_steps.h"
#include "patch/device/register_type.h"

namespace {

constexpr uint8_t kPla = REG_PLA;
using Op = StepOp;

constexpr uint16_t kFlashStatus = 0xE84E;
constexpr uint16_t kFlashFree = 0x0200;

// clang-format off
constexpr RegisterStep kReleaseRequest[] = {
    {kPla, 0xC010, 1, Op::kAnd, 0xF0},
    {kPla, 0xE85A, 1, Op::kOr, 0x08},
};
constexpr RegisterStep kBorrowRequest[] = {
    {kPla, 0xE8DE, 4, Op::kOr, 0x8000},
};
// Together with kBorrowRequest this leaves both 0x8000 and 0x4000 set in 0xE8DE, that is 0xC000.
constexpr RegisterStep kSoftwareOwnsFlash[] = {
    {kPla, 0xE84E, 4, Op::kOr, 0x8000},
    {kPla, 0xE8DE, 4, Op::kOr, 0x4000},
};
constexpr RegisterStep kClearFlashCommands[] = {
    {kPla, 0xD380, 4, Op::kSet, 0},
    {kPla, 0xD384, 4, Op::kSet, 0},
};
constexpr RegisterStep kClearOldFlashCommands[] = {
    {kPla, 0xD390, 4, Op::kSet, 0},
    {kPla, 0xD394, 4, Op::kSet, 0},
};
// clang-format on

void WaitForFreeFlash(IoRequest* context, Adapter* adapter) {
  for (uint32_t poll = 0; poll < kFlashFreePolls; ++poll) {
    // The wait comes before the read, so even a free interface costs one poll interval.
    DeviceWait(context, kFlashFreePollMs);
    uint16_t status = 0;
    // A read that returns 0 ends the wait at once instead of using up the remaining polls.
    if (ReadRegWord(context, adapter, REG_PLA, kFlashStatus, status) == 0) {
      return;
    }
    if ((status & kFlashFree) != 0) {
      return;
    }
  }
  Report(context, DBG_TRACE, 0, "#%d flash interface still busy\n", adapter->NicIndex);
}

void Run(IoRequest* context, Adapter* adapter, std::span<const RegisterStep> steps) {
  RunRegisterSteps(context, adapter, steps, OnFailure::kGoOn);
}

}  // namespace

uint32_t KV_ISRAM_PatchPGFlash(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "KV_ISRAM_PatchPGFlash");
  // Both conditions must hold; another IcCode in this family goes through the normal sequence.
  if ((context->FamilyBits & FAMILY_3480) != 0 && context->IcCode == 12) {
    return 0;
  }
  if (context->Flash.FlashSwWaveform == 0 && context->HwSuppFlashVer > 1) {
    BeforeBSFF(context, adapter);
  }
  BorrowSFF(context, adapter);
  return 0;
}

void BeforeBSFF(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "BeforeBSFF");
  Run(context, adapter, kReleaseRequest);
  DisableTxRx(context, adapter);
  // These versions wait here and again in BorrowSFF, so a busy interface can cost 2 x 1000 polls.
  if (context->HwSuppFlashVer == 2 || context->HwSuppFlashVer == 3) {
    WaitForFreeFlash(context, adapter);
  }
}

void BorrowSFF(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d BorrowSFF...\n", adapter->NicIndex);
  const uint8_t version = context->HwSuppFlashVer;
  if (version <= 3) {
    Run(context, adapter, kBorrowRequest);
    WaitForFreeFlash(context, adapter);
  }
  // Versions 0 and 1 come here whatever the waveform setting. Version 4 with setting 0 skips this
  // block and the one above, and only has 0xD380 and 0xD384 cleared.
  if (context->Flash.FlashSwWaveform != 0 || version < 2) {
    Run(context, adapter, kSoftwareOwnsFlash);
  }
  Run(context, adapter, kClearFlashCommands);
  if (version <= 2) {
    Run(context, adapter, kClearOldFlashCommands);
  }
}
