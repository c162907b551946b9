// The flash flow of an adapter job: runs the one flash command of the run on one adapter.
#ifndef PATCH_FLASH_PG_FLASH_H
#define PATCH_FLASH_PG_FLASH_H

#include <cstdint>

#include "patch/base/io_request.h"

// 0 or the command's result code. Needs the chip profile and the flash identified.
uint32_t PgFlash(IoRequest* context, Adapter* adapter);

#endif  // PATCH_FLASH_PG_FLASH_H
