// The erase commands: the whole chip with a blank check (/erase), one sector (/er) or one
// block (/erb).
#ifndef PATCH_FLASH_FLASH_ERASE_COMMANDS_H
#define PATCH_FLASH_FLASH_ERASE_COMMANDS_H

#include <cstdint>

#include "patch/base/io_request.h"

uint32_t SPIFlashErase(IoRequest* context, Adapter* adapter);
// A number at or beyond the flash's count is refused: it would wrap around to the start.
uint32_t SPIFlashEraseSector(IoRequest* context, Adapter* adapter, uint32_t sector);
uint32_t SPIFlashEraseBlock(IoRequest* context, Adapter* adapter, uint32_t block);

#endif  // PATCH_FLASH_FLASH_ERASE_COMMANDS_H
