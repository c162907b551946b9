// Voiding eFuse records: every live record of the chosen kinds (and address) in the main
// area is made void. Byte chips burn its bytes to 0x00 fillers; DWORD chips write zero
// DWORDs at the same offsets in block 1. The record writers use it before they append a
// UPHY record for a register that already has one; the clearing steps build on it.
#ifndef PATCH_EFUSE_EFUSE_CLEAR_PARA_H
#define PATCH_EFUSE_EFUSE_CLEAR_PARA_H

#include <cstdint>

#include "patch/run/io_request.h"

// Kind bits of the mask (ClrParaMask).
enum EfuseClearKind : uint32_t {
  CLR_PARA_PLA = 0x01,
  CLR_PARA_USB = 0x02,
  CLR_PARA_GPHY = 0x04,
  CLR_PARA_UPHY20 = 0x08,
  CLR_PARA_UPHY30 = 0x10,
  CLR_PARA_SWDEF = 0x20,
  CLR_PARA_DASH_OCP = 0x40,
};

// Voids the records of the kinds in `mask` whose address equals `value` (every address of
// those kinds when `anyAddress` is set). 0 or the failing step's code; records voided
// before a failure stay void.
uint32_t ClearEfuseRecords(IoRequest* context, Adapter* adapter, uint32_t mask, uint32_t value,
                           bool anyAddress);

// The engine as the options set it: ClrParaMask (0: nothing), ClrParaValue and
// ClrParaSingleArg of the run context, limited to the kinds in `mask`.
uint32_t ClearEfusePara(IoRequest* context, Adapter* adapter, uint32_t mask);

#endif  // PATCH_EFUSE_EFUSE_CLEAR_PARA_H
