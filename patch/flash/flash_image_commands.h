// The flash commands that work with the installer image: write it (/wr), verify it
// (/verify), and write one sector (/wrs) or block (/wrb) of it.
#ifndef PATCH_FLASH_FLASH_IMAGE_COMMANDS_H
#define PATCH_FLASH_FLASH_IMAGE_COMMANDS_H

#include <cstdint>

#include "patch/base/io_request.h"

// Verification failures a whole command survives (each starts a retry pass).
inline constexpr uint8_t kFlashRetryPasses = 3;

uint32_t SPIFlashWrite(IoRequest* context, Adapter* adapter);
uint32_t SPIFlashVerify(IoRequest* context, Adapter* adapter);
uint32_t SPIFlashWriteSector(IoRequest* context, Adapter* adapter, uint32_t sector);
uint32_t SPIFlashWriteBlock(IoRequest* context, Adapter* adapter, uint32_t block);

// The bytes the flash holds in the run's unit mode: blocks or sectors.
uint32_t FlashCapacity(const FlashTable& flash);

#endif  // PATCH_FLASH_FLASH_IMAGE_COMMANDS_H
