// The flash dumps: one sector (/rd) or block (/rdb) shown, the whole flash to the log (/dump)
// or to the chip's flash bin file (/b).
#ifndef PATCH_FLASH_FLASH_DUMP_COMMANDS_H
#define PATCH_FLASH_FLASH_DUMP_COMMANDS_H

#include <cstdint>

#include "patch/base/io_request.h"

// A number equal to the count is accepted (the address wraps on the part).
uint32_t SPIFlashDumpSector(IoRequest* context, Adapter* adapter, uint32_t sector, bool show);
uint32_t SPIFlashDumpBlock(IoRequest* context, Adapter* adapter, uint32_t block, bool show);
uint32_t SPIFlashDump(IoRequest* context, Adapter* adapter);
uint32_t DumpBinFlash(IoRequest* context, Adapter* adapter);

#endif  // PATCH_FLASH_FLASH_DUMP_COMMANDS_H
