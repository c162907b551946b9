// The writers that put one autoload record into the EEPROM, one per record kind. Each places
// its record over an existing record of the same kind and address (and data length where the
// kind carries one) or appends it at the end of the content, word aligned, and checks that it
// ends before the limit byte. Results: 0, E_PG_EEPROM_FULL, E_PG_EEPROM_WRITE, or 255 when the
// chip has no EEPROM support or the request is refused before anything is written.
#ifndef PATCH_EEPROM_EEPROM_RECORD_WRITER_H
#define PATCH_EEPROM_EEPROM_RECORD_WRITER_H

#include <cstdint>

#include "patch/base/io_request.h"

// Result of a writer that refused without writing.
inline constexpr uint32_t kWriterRefused = 255;

// PLA and USB records: 1 to 32 data bytes for `address`, `address` + 1, ...
uint32_t EepromWritePLA(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t length,
                        const uint8_t* data);
uint32_t EepromWriteUSB(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t length,
                        const uint8_t* data);
// GPHY record: PHY register and its 16-bit value.
uint32_t EepromWriteGPHY(IoRequest* context, Adapter* adapter, uint16_t address, uint16_t value);
// UPHY 2.0 record: 5-bit register number and value. On the 3320 family it starts on a 16-byte
// boundary (0x00 fillers first when it would start in the last two bytes of one), and IC code 3
// cannot take it.
uint32_t EepromWriteUPHY20(IoRequest* context, Adapter* adapter, uint8_t reg, uint8_t value);
// UPHY 3.0 record: 8-bit register address and 16-bit value.
uint32_t EepromWriteUPHY30(IoRequest* context, Adapter* adapter, uint8_t address, uint16_t value);
// SW-defined record: 5-bit channel type and 16-bit value; always appended.
uint32_t EepromWriteSWDef(IoRequest* context, Adapter* adapter, uint8_t channel, uint16_t value);
// DASH OCP record: 32-bit OCP address and 1 to 16 data bytes.
uint32_t EepromWriteDashOcp(IoRequest* context, Adapter* adapter, uint32_t address, uint8_t length,
                            const uint8_t* data);

#endif  // PATCH_EEPROM_EEPROM_RECORD_WRITER_H
