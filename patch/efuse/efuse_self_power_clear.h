// Removing a self-power patch sequence the CFG file no longer wants (3320 family, chip code
// 4): the whole sequence is voided byte by byte, and only when every byte of it is found as
// written; a partial match is left alone.
#ifndef PATCH_EFUSE_EFUSE_SELF_POWER_CLEAR_H
#define PATCH_EFUSE_EFUSE_SELF_POWER_CLEAR_H

#include <cstdint>

#include "patch/base/io_request.h"

// The self-power-enable sequence (the CFG asked for self power off). 0 or a PgResult code.
uint32_t EfuseClearSelfPowerEnable(IoRequest* context, Adapter* adapter);
// The self-power-disable sequence (the CFG asked for self power on).
uint32_t EfuseClearSelfPowerDisable(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EFUSE_EFUSE_SELF_POWER_CLEAR_H
