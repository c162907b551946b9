// Choosing the chip patches of the EEPROM patch table for the adapter, and writing the chosen
// ones after the CFG items.
#ifndef PATCH_EEPROM_EEPROM_PATCH_H
#define PATCH_EEPROM_EEPROM_PATCH_H

#include <cstdint>
#include <span>

#include "patch/base/io_request.h"

// Whether the content read into EepromImage holds a record sequence, found by its first
// record: kSame when every byte of it is there, kNoRoom when its first record sits too close
// to the limit for the whole sequence, kNo otherwise.
enum class Held : uint8_t { kNo, kSame, kNoRoom };
Held HeldInContent(IoRequest* context, Adapter* adapter, std::span<const uint8_t> bytes);

// After the CFG has been read: marks the entries the chip needs in PatchSelected (cleared
// first). For an eFuse run, a sequence the EEPROM content (EepromImage) already holds is not
// chosen again. 0, or 255 when such a sequence is found without room for all of it.
uint32_t SelectEepromPatches(IoRequest* context, Adapter* adapter);

// Writes the chosen entries in table order: sequences appended whole at the end of content,
// single records through the USB record writer. 0 or the first failure.
uint32_t WrPatchToEeprom(IoRequest* context, Adapter* adapter);

// WrPatchToEeprom, after the LAN configuration clearing when `clearLanConfig` is asked for and
// the run has a LAN configuration value.
uint32_t PatchEeprom(IoRequest* context, Adapter* adapter, bool clearLanConfig);

#endif  // PATCH_EEPROM_EEPROM_PATCH_H
