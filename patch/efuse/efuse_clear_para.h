// Voiding eFuse records: every live record of the chosen kinds (and address) in the main
// area is made void. Byte chips burn its bytes to 0x00 fillers; DWORD chips write zero
// DWORDs at the same offsets in block 1. The record writers use it before they append a
// UPHY record for a register that already has one; the clearing steps build on it.
#ifndef PATCH_EFUSE_EFUSE_CLEAR_PARA_H
#define PATCH_EFUSE_EFUSE_CLEAR_PARA_H

#include <cstdint>

#include "patch/autoload/clear_para_kinds.h"
#include "patch/base/io_request.h"

// Voids the records of the kinds in `mask` whose address equals `value` (every address of
// those kinds when `anyAddress` is set). 0 or the failing step's code; records voided
// before a failure stay void.
uint32_t ClearEfuseRecords(IoRequest* context, Adapter* adapter, uint32_t mask, uint32_t value,
                           bool anyAddress);

// The engine as the options set it: ClrParaMask (0: nothing), ClrParaValue and
// ClrParaSingleArg of the run context, limited to the kinds in `mask`.
uint32_t ClearEfusePara(IoRequest* context, Adapter* adapter, uint32_t mask);

#endif  // PATCH_EFUSE_EFUSE_CLEAR_PARA_H
