// Which EEPROM is fitted, and how big: taken from the type options or found by probing. The
// probes write word 0 (and word 64 or 128 to find where the word index wraps) and put back
// what they found there, so detection leaves the content as it was.
#ifndef PATCH_EEPROM_EEPROM_TYPE_H
#define PATCH_EEPROM_EEPROM_TYPE_H

#include <cstdint>

#include "patch/base/io_request.h"

// A size given with /eepsize must lie in this range: the word index reaches 512 bytes.
inline constexpr uint32_t kEepromMinGivenSize = 16;

// The size of a two-wire part (128, 256 or 512 bytes) in `size`; 0 and
// E_PG_EEPROM_NOT_SUPPORT when no part answers.
uint32_t CheckTwsiEepromSize(IoRequest* context, Adapter* adapter, uint32_t& size);

// Sets EepromType, EepromSize and EepromLimit: 0, E_PG_EEPROM_CONFIG (a 3330 part that must be
// named by option) or E_PG_EEPROM_NOT_SUPPORT (none answers). Expects the interface enabled.
uint32_t CheckEepromType(IoRequest* context, Adapter* adapter);

// EepromConfigEnable, CheckEepromType, EepromConfigDisable: the detection's result.
uint32_t CheckEepromExist(IoRequest* context, Adapter* adapter);

// Prints the selected type ("#%d 93C56 is Selected.\n", ...).
void ShowEepromType(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EEPROM_EEPROM_TYPE_H
