// Single bytes and the node ID outside the record list: the End-of-autoload and invalid
// command markers, and the six node-ID bytes of the container header.
#ifndef PATCH_EEPROM_EEPROM_MARKERS_H
#define PATCH_EEPROM_EEPROM_MARKERS_H

#include <cstdint>

#include "patch/base/io_request.h"

// Sets the byte at `offset` to 0xFF (End of autoload) or 0x00 (invalid command, a filler),
// keeping the other byte of its word. 0 or the word access result.
uint32_t EepromWriteEndOfAutoload(IoRequest* context, Adapter* adapter, uint16_t offset);
uint32_t EepromWriteInvalidCommand(IoRequest* context, Adapter* adapter, uint16_t offset);

// Sets the byte at `offset` to `value` the same way: the setter the content parse repairs with.
uint32_t EepromWriteByte(IoRequest* context, Adapter* adapter, uint16_t offset, uint8_t value);

// Writes the six node-ID bytes as three words from byte EepromNodeIdVer on and remembers them
// as the node ID this run wrote. 0 or E_PG_EEPROM_WRITE (also for a length other than 6).
uint32_t EepromWriteNODEID(IoRequest* context, Adapter* adapter, uint8_t length,
                           const uint8_t* nodeId);

#endif  // PATCH_EEPROM_EEPROM_MARKERS_H
