// Erase, read and program of the flash in pages (256 bytes), sectors (4 KB) and blocks
// (64 KB), written once over the transport of flash_interface whichever mode the run uses.
#ifndef PATCH_FLASH_FLASH_MEMORY_H
#define PATCH_FLASH_FLASH_MEMORY_H

#include <cstdint>
#include <span>

#include "patch/base/io_request.h"

// A sector or block write is tried this many times (the first try and three erase-and-retry
// passes).
inline constexpr uint32_t kFlashWriteAttempts = 4;

// A flash address from block, sector and page numbers (the sector may exceed 15), 24 bits.
uint32_t FlashAddress(uint32_t block, uint32_t sector, uint32_t page);

uint32_t FlashEraseSector(IoRequest* context, Adapter* adapter, uint32_t sector);
uint32_t FlashEraseBlock(IoRequest* context, Adapter* adapter, uint32_t block);
uint32_t FlashErase(IoRequest* context, Adapter* adapter);

// Reads `destination.size()` bytes from the unit's start.
uint32_t FlashReadPage(IoRequest* context, Adapter* adapter, uint32_t block, uint32_t sector,
                       uint32_t page, std::span<uint8_t> destination);
uint32_t FlashReadSector(IoRequest* context, Adapter* adapter, uint32_t block, uint32_t sector,
                         std::span<uint8_t> destination);
uint32_t FlashReadBlock(IoRequest* context, Adapter* adapter, uint32_t block,
                        std::span<uint8_t> destination);

// Programs up to 256 bytes from the page start. In the hardware mode full pages are batched
// until FlashLastPage is set.
uint32_t FlashWritePage(IoRequest* context, Adapter* adapter, uint32_t block, uint32_t sector,
                        uint32_t page, std::span<const uint8_t> data);
// Programs up to 4096 bytes from the sector start, retrying by erasing the sector (sector
// mode only).
uint32_t FlashWriteSector(IoRequest* context, Adapter* adapter, uint32_t block, uint32_t sector,
                          std::span<const uint8_t> data);
// Programs up to 65536 bytes from the block start, retrying by erasing the block.
uint32_t FlashWriteBlock(IoRequest* context, Adapter* adapter, uint32_t block,
                         std::span<const uint8_t> data);

#endif  // PATCH_FLASH_FLASH_MEMORY_H
