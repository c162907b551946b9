// /efcpeep: the items of the EEPROM and of the eFuse side by side. Both media must hold the
// same settings (or both lack them); one line per medium and a verdict per item.
#ifndef PATCH_FLOWS_EEPROM_EFUSE_COMPARE_H
#define PATCH_FLOWS_EEPROM_EFUSE_COMPARE_H

#include <cstdint>

#include "patch/base/io_request.h"

// Reads both media (each opens and closes its own configuration access) and compares them.
// 0, E_PG_EEPROM_COMPARE_FAIL, or the read failure of either medium.
uint32_t CompareEepromAndEfuse(IoRequest* context, Adapter* adapter);

#endif  // PATCH_FLOWS_EEPROM_EFUSE_COMPARE_H
