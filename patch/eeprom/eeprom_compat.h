// The compatibility patch (/compat): a fixed record sequence of patch code and settings
// appended to the EEPROM content once, and the chip's current node ID written with it.
#ifndef PATCH_EEPROM_EEPROM_COMPAT_H
#define PATCH_EEPROM_EEPROM_COMPAT_H

#include <cstdint>

#include "patch/base/io_request.h"

// Appends the sequence at `endBefore` (the end of content before the command) unless the
// content (EepromImage, parsed) holds it already, then writes the node ID read from the live
// address registers. 0, E_PG_EEPROM_FULL without touching the part when the sequence does not
// fit, or the failing step's code.
uint32_t EepromCompatPatchCommand(IoRequest* context, Adapter* adapter, uint32_t endBefore);

#endif  // PATCH_EEPROM_EEPROM_COMPAT_H
