// A run context set up for one identified chip, as the adapter job sets it up before a medium
// reads its files; the chip comes from a byte of the fuzz input.
#ifndef FUZZ_TARGETS_CHIP_CONTEXT_H
#define FUZZ_TARGETS_CHIP_CONTEXT_H

#include <array>
#include <cstdint>
#include <memory>

#include "patch/adapter/chip_profile.h"
#include "patch/base/io_request.h"

namespace fuzz {

struct FuzzChip {
  int32_t family;
  int32_t icCode;
  int32_t product;
};

// One chip of each kind whose files differ: serial-number formats, string forms, eFuse record
// formats, families.
inline constexpr std::array<FuzzChip, 8> kChips{{
    {FAMILY_3320, 4, 1},
    {FAMILY_3330, 7, 7},
    {FAMILY_3330, 8, 8},
    {FAMILY_3330, 8, 10},
    {FAMILY_3330, 9, 12},
    {FAMILY_3330, 10, 16},
    {FAMILY_3330, 11, 22},
    {FAMILY_3360, 13, 27},
}};

// The run's one context, set up afresh: adapter 0 identified as chip `selector` (modulo the
// table), for `command` on `target`. Null when the chip's profile cannot be set up.
inline Adapter* UseChip(IoRequest& context, uint8_t selector, uint32_t command, uint32_t target) {
  InitIoRequest(context, nullptr);
  context.Command = command;
  context.PgTarget = target;
  const FuzzChip& chip = kChips[selector % kChips.size()];
  Adapter& adapter = context.Adapters[0];
  adapter.Family = chip.family;
  adapter.IcCode = chip.icCode;
  adapter.ProductIndex = chip.product;
  return SetupChipProfile(&context, &adapter) == 0 ? &adapter : nullptr;
}

// One context for the whole run: a new one per input would spend the run zero-filling memory.
inline IoRequest& RunContext() {
  static const std::unique_ptr<IoRequest> context = CreateIoRequest(nullptr);
  return *context;
}

}  // namespace fuzz

#endif  // FUZZ_TARGETS_CHIP_CONTEXT_H
