// The eFuse program-enable bits: set while the eFuse is programmed, cleared after.
// Failures show only through the register layer (DeviceLost).
#ifndef PATCH_EFUSE_EFUSE_PROGRAM_ENABLE_H
#define PATCH_EFUSE_EFUSE_PROGRAM_ENABLE_H

#include "patch/base/io_request.h"

void EnableEFuseWrite(IoRequest* context, Adapter* adapter);
void DisableEFuseWrite(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EFUSE_EFUSE_PROGRAM_ENABLE_H
