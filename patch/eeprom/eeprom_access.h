// Word access to the serial EEPROM through the controller's command register. Every reader
// and writer expects EepromConfigEnable before and EepromConfigDisable after. Results are 0 or
// a PgResult code; a failure on a lost adapter also sets the EEPROM's AccessLost flag.
#ifndef PATCH_EEPROM_EEPROM_ACCESS_H
#define PATCH_EEPROM_EEPROM_ACCESS_H

#include <cstdint>

#include "patch/base/io_request.h"
#include "patch/eeprom/eeprom_seek.h"

// The byte at `offset` (word offset / 2, high byte for an odd offset).
uint32_t EepromRead(IoRequest* context, Adapter* adapter, uint16_t offset, uint8_t& value);

// Word `word` (the index is 8 bits).
uint32_t EepromReadUshort(IoRequest* context, Adapter* adapter, uint16_t word, uint16_t& value);

// Writes the word and reads it back. A mismatch is written again, up to four writes in all
// (RECOVERY is set in EepromIoErr; after the fourth RECOVERY_COUNT_EXCEED and
// E_PG_EEPROM_ERASE_FAIL), unless the EEPROM's NoRetry flag or DeviceLost is set: then it
// fails at once with E_PG_EEPROM_WRITE. The value is kept in EepromShadow.
uint32_t EepromWriteUshort(IoRequest* context, Adapter* adapter, uint16_t word, uint16_t value);

// Writes 0xFFFF to the word; any failure is E_PG_EEPROM_ERASE_FAIL.
uint32_t EepromEraseUshort(IoRequest* context, Adapter* adapter, uint16_t word);

// Byte reads from the EEPROM for the content seek.
EepromByteReader EepromDeviceReader(IoRequest* context, Adapter* adapter);

// The same, keeping the first failing read's code in `failed` (which must outlive the reader):
// a seek answers a failed read like content without an end, so its caller looks here.
EepromByteReader EepromCheckedReader(IoRequest* context, Adapter* adapter, uint32_t& failed);

// Marks the EEPROM access lost when a failure met a lost adapter; returns `code`.
uint32_t EepromFailure(IoRequest* context, uint32_t code);

#endif  // PATCH_EEPROM_EEPROM_ACCESS_H
