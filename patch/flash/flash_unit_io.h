// Reading and writing one unit of the image (a block, a sector or a page) with the memory
// operations, and checking what the flash holds against the expected bytes.
#ifndef PATCH_FLASH_FLASH_UNIT_IO_H
#define PATCH_FLASH_FLASH_UNIT_IO_H

#include <cstdint>
#include <span>

#include "patch/base/io_request.h"
#include "patch/flash/flash_image.h"

// "block", "sector" or "page", as messages name units; "Block", "Sector" or "Page" in the file
// read messages.
const char* UnitName(UnitKind kind);
const char* UnitTitle(UnitKind kind);

// Reads the unit's bytes (from its offset, which may lie inside a page) into `out`.
uint32_t ReadUnit(IoRequest* context, Adapter* adapter, const ImageUnit& unit,
                  std::span<uint8_t> out);

// Programs the unit from its start. Pages end their write sequence at once.
uint32_t WriteUnit(IoRequest* context, Adapter* adapter, const ImageUnit& unit,
                   std::span<const uint8_t> data);

enum class UnitCheck : uint8_t { kSame, kReadFailed, kDiffers };
// Reads the unit back and compares it with `expected`.
UnitCheck CheckUnit(IoRequest* context, Adapter* adapter, const ImageUnit& unit,
                    std::span<const uint8_t> expected);
// Reads the unit back and checks that every byte is erased (0xFF).
UnitCheck CheckUnitBlank(IoRequest* context, Adapter* adapter, const ImageUnit& unit);

// The "result" value of the verify messages: 1 when the read failed, 0 when the bytes differ.
inline int CheckResultValue(UnitCheck check) {
  return check == UnitCheck::kReadFailed ? 1 : 0;
}

#endif  // PATCH_FLASH_FLASH_UNIT_IO_H
