// Putting bytes into the EEPROM, which is written a 16-bit word at a time: the bytes are
// staged word aligned in EepromStage, with the neighbouring byte of a shared word read from
// the part and written back as it was.
#ifndef PATCH_EEPROM_EEPROM_STAGE_H
#define PATCH_EEPROM_EEPROM_STAGE_H

#include <cstdint>
#include <span>

#include "patch/base/io_request.h"

// Writes `bytes` from byte `position` on. 0 or the first failing word access's result.
// Bytes beyond EepromSize are refused (E_PG_EEPROM_FULL) without writing.
uint32_t EepromWriteBytes(IoRequest* context, Adapter* adapter, uint32_t position,
                          std::span<const uint8_t> bytes);

#endif  // PATCH_EEPROM_EEPROM_STAGE_H
