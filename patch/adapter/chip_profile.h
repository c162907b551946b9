// The chip profile of the adapter a job works on: reset, computed from the adapter's
// identity, checked against the options, and the file names chosen. Every later step reads
// the profile instead of testing chip models itself.
#ifndef PATCH_ADAPTER_CHIP_PROFILE_H
#define PATCH_ADAPTER_CHIP_PROFILE_H

#include <cstdint>

#include "patch/base/io_request.h"

// Largest register transfer of a chip, also the reset value.
inline constexpr uint16_t kMaxRegSize = 4096;

// First step of every adapter job: 0, E_PG_NOT_SUPPORT_NIC or E_PG_COMMAND_INVALID.
uint32_t SetupChipProfile(IoRequest* context, Adapter* adapter);

// Every profile value to its starting point; the options' own settings stay.
void ResetChipProfile(IoRequest* context);

// Computes the profile of the chip whose identity is in the context.
void ApplyChipProfile(IoRequest* context);

// Last adjustments before programming that depend on the chip's test state. Always 0.
uint32_t ModifyHwParaByChip(IoRequest* context, Adapter* adapter);

#endif  // PATCH_ADAPTER_CHIP_PROFILE_H
