// Erasing the EEPROM word by word to 0xFF, with a progress line on the console.
#ifndef PATCH_EEPROM_EEPROM_ERASE_H
#define PATCH_EEPROM_EEPROM_ERASE_H

#include <cstdint>

#include "patch/base/io_request.h"

// With /eraseall every byte; otherwise bytes 0 .. EepromLimit, so the error status byte and
// the write counter stay, and (unless the command is /w) the ERASED flag is raised. Stops at
// the first failing word: 0 or E_PG_EEPROM_ERASE_FAIL.
uint32_t EepromEraseAll(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EEPROM_EEPROM_ERASE_H
