// Identification of the serial flash: the part's name and geometry from the device table,
// or a size assumed (or given with /fhsize) for a part the table does not know.
#ifndef PATCH_FLASH_FLASH_INFO_H
#define PATCH_FLASH_FLASH_INFO_H

#include <cstdint>

#include "patch/base/io_request.h"
#include "patch/flash/flash_device_table.h"

// What an identification answer means, before anything is printed or stored.
struct FlashIdentity {
  enum Kind : uint8_t { kTableDevice, kUnknownDevice, kUnknownManufacturer } kind;
  const char* makerName;       // null for an unknown manufacturer
  const FlashDeviceRow* row;   // kTableDevice only
  uint16_t manufacturerValue;  // as printed and stored in FlashMfrId
  uint16_t deviceValue;        // as printed and stored in FlashDevId
};
FlashIdentity ClassifyFlash(uint8_t manufacturer, uint8_t memoryType, uint8_t capacity);

// Reads the identification and sets the geometry. 0, or E_PG_FLASH_NOT_SUPPORT when no flash
// answered (all zero).
uint32_t GetFlashInfo(IoRequest* context, Adapter* adapter);

// Prints a flash size in bytes as MBytes from 1 MB on, else as KBytes.
void DispNicFlashSize(IoRequest* context, Adapter* adapter, uint32_t bytes);

#endif  // PATCH_FLASH_FLASH_INFO_H
