// What identification reads beside the chip type: the packaging version, the lot code that
// production wrote into the chip, and the programming mark kept in the eFuse's write counter.
#ifndef PATCH_ADAPTER_CHIP_MARKS_H
#define PATCH_ADAPTER_CHIP_MARKS_H

#include <cstdint>

#include "patch/base/io_request.h"

// EfuseMarkBit of a chip whose counter bytes are both burnt out, or that keeps none.
inline constexpr uint8_t kNoMarkBit = 16;

// Sets ChipPackagingVer (also into `version`) and PCRID from the strap registers of the
// adapter's IC code. 0, or kIdentifyRegisterFailed when the read failed.
uint32_t GetChipPackeging(IoRequest* context, Adapter* adapter, uint8_t& version);

// Packaging, LotCode (chips that carry one) and EfuseMarkBit. 0, kIdentifyRegisterFailed,
// or the code of a failed eFuse read.
uint32_t ReadChipMarks(IoRequest* context, Adapter* adapter);

#endif  // PATCH_ADAPTER_CHIP_MARKS_H
