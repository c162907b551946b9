// /eepfref: the EEPROM written with what the eFuse holds instead of a CFG file.
#ifndef PATCH_EEPROM_EEPROM_FROM_EFUSE_H
#define PATCH_EEPROM_EEPROM_FROM_EFUSE_H

#include <cstdint>

#include "patch/base/io_request.h"

// Fills EepromCfgTable from EfuseNicTable (parsed before): every item the eFuse holds goes to
// the EEPROM item of the same keyword. The node ID is the EEPROM's own with /manchg, else the
// eFuse's; an eFuse without one leaves the EEPROM's (EepromNicTable) in place, so the erase
// before the write does not lose it. Always 0.
uint32_t SetEepromTableFromEfuse(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EEPROM_EEPROM_FROM_EFUSE_H
