// The configuration items the DASH chip (KVL3480EPU) keeps in its flash: node ID, VID, PID,
// product string and firmware version, reached through the chip's direct requests. Two lists:
// what the adapter holds and what the run is to write.
#ifndef PATCH_BASE_FLASH_ITEMS_H
#define PATCH_BASE_FLASH_ITEMS_H

#include <array>
#include <cstdint>

inline constexpr uint32_t kFlashItemCount = 8;
inline constexpr uint32_t kFlashItemDataMax = 64;

// Entries of the two lists.
enum FlashItemIndex : uint8_t {
  FLASH_ITEM_NODEID = 0,
  FLASH_ITEM_STARTID = 1,
  FLASH_ITEM_ENDID = 2,
  FLASH_ITEM_VID = 3,
  FLASH_ITEM_PID = 4,
  FLASH_ITEM_PRODUCT = 5,
  FLASH_ITEM_FIRMWARE_VERSION = 6,
  FLASH_ITEM_VERSION_INFO = 7,
};

struct FlashItem {
  const char* Keyword;  // constant text
  uint8_t KeywordLength;
  uint8_t Valid;
  uint8_t Changed;
  uint8_t DataLength;
  std::array<uint8_t, kFlashItemDataMax> Data;
};
using FlashItemList = std::array<FlashItem, kFlashItemCount>;

// One row of the item table: the entry's keyword and where the chip keeps it (0: nowhere).
struct FlashItemRow {
  const char* Keyword;
  uint8_t KeywordLength;
  uint16_t DashIndex;
};
const std::array<FlashItemRow, kFlashItemCount>& FlashItemRows();

#endif  // PATCH_BASE_FLASH_ITEMS_H
