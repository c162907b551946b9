// After an EEPROM /w the eFuse must not override what the EEPROM now carries: the chip replays
// the eFuse after the EEPROM, so eFuse records for the same settings would win. They are voided
// (never rewritten), item by item.
#ifndef PATCH_FLOWS_EEPROM_EFUSE_CONFLICT_H
#define PATCH_FLOWS_EEPROM_EFUSE_CONFLICT_H

#include <cstdint>

#include "patch/base/io_request.h"

// Parses the eFuse (never repairing it) into EfuseNicTable, then voids the eFuse records that
// conflict with the EEPROM's configuration (EepromCfgTable). Expects PLA configuration access
// enabled. 0, the parse's code, or E_PG_EFUSE_CLEAR_PARA at the first failing clear (records
// voided before it stay void).
uint32_t ClearEepromConflictParaInEfuse(IoRequest* context, Adapter* adapter);

#endif  // PATCH_FLOWS_EEPROM_EFUSE_CONFLICT_H
