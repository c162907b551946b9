// The EEPROM's part of an eFuse /w on a chip that also has an EEPROM: the chip replays the
// EEPROM first, so the EEPROM gets the patches and LAN clearing the new eFuse content needs, an
// LED setting that would fight the eFuse's is overwritten, and the node ID is copied from the
// eFuse when the two differ.
#ifndef PATCH_FLOWS_EEPROM_AFTER_EFUSE_H
#define PATCH_FLOWS_EEPROM_AFTER_EFUSE_H

#include <cstdint>

#include "patch/base/io_request.h"

// For each valid and changed item of EfuseCfgTable only LED_SEL_CFG acts: an EEPROM PLA
// record of the LED register with the item's length is overwritten in place with the eFuse's
// value. Expects the EEPROM interface open and the content parsed. 0 or the writer's code.
uint32_t ClearEepromConflict(IoRequest* context, Adapter* adapter);

// The whole follow-up, after the eFuse housekeeping of a successful /w (EfuseNicTable holds
// the new eFuse content) and its CFG write-back. Ends with the live address registers and
// the patch registers. 0 or the first failure.
uint32_t EepromFollowUpAfterEfuseWrite(IoRequest* context, Adapter* adapter);

#endif  // PATCH_FLOWS_EEPROM_AFTER_EFUSE_H
