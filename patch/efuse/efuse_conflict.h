// Before the configuration is written: the records a changed item supersedes are voided, so
// that the chip's loader does not apply an old value after the new one.
#ifndef PATCH_EFUSE_EFUSE_CONFLICT_H
#define PATCH_EFUSE_EFUSE_CONFLICT_H

#include <cstdint>

#include "patch/base/io_request.h"

// 0 or E_PG_EFUSE_CLEAR_PARA.
uint32_t ClearEfuseConflict(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EFUSE_EFUSE_CONFLICT_H
