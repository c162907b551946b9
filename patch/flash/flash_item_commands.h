// The DASH chip's flash items: read from the adapter, shown (/r), and written (/nodeid or
// /barmac, /vidpid, /prodstr) when they differ from what the adapter holds.
#ifndef PATCH_FLASH_FLASH_ITEM_COMMANDS_H
#define PATCH_FLASH_FLASH_ITEM_COMMANDS_H

#include <cstdint>

#include "patch/base/io_request.h"

// Results of the item commands.
inline constexpr uint32_t kNodeIdWriteFailed = 44;
inline constexpr uint32_t kVidPidWriteFailed = 46;
inline constexpr uint32_t kProductWriteFailed = 47;
inline constexpr uint32_t kFlashNodeIdError = 74;
inline constexpr uint32_t kItemRefused = 255;
// A product string descriptor holds at most this many bytes (28 characters).
inline constexpr uint32_t kMaxProductDescriptor = 58;

// Clears both lists and names their entries.
void InitFlashTable(IoRequest* context);
// Reads the items the adapter holds into the adapter list. Always 0.
uint32_t SetFlashTableFromNic(IoRequest* context, Adapter* adapter);
// /r: shows the valid items of the adapter list. Always 0.
uint32_t DispNicFlashInfo(IoRequest* context, Adapter* adapter);
// Fills entry `item` of the write list from the options and writes it when it differs. 0,
// kItemRefused, kFlashNodeIdError or E_PG_FLASH_UPDATE_FAIL.
uint32_t WriteOtpData2Flash(IoRequest* context, Adapter* adapter, uint8_t item);

uint32_t FlashNodeIdCommand(IoRequest* context, Adapter* adapter);
uint32_t FlashVidPidCommand(IoRequest* context, Adapter* adapter);
uint32_t FlashProductCommand(IoRequest* context, Adapter* adapter);

#endif  // PATCH_FLASH_FLASH_ITEM_COMMANDS_H
