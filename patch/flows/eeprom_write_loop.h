// The /w command of the EEPROM flow: erase, write the chip patches and the CFG, parse and show
// the new content; a failed write is erased and written again, up to four times per adapter.
#ifndef PATCH_FLOWS_EEPROM_WRITE_LOOP_H
#define PATCH_FLOWS_EEPROM_WRITE_LOOP_H

#include <cstdint>

#include "patch/base/io_request.h"

// Needs EepromCfgTable read and the patches selected. Sets `endBefore` to where the content
// starts after the erase, so the housekeeping counts the rewrite and adds the version record.
// 0, E_PG_EEPROM_FULL, E_PG_EEPROM_CONFIG or the failing write's code.
uint32_t WriteCfgLoop(IoRequest* context, Adapter* adapter, uint32_t& endBefore);

#endif  // PATCH_FLOWS_EEPROM_WRITE_LOOP_H
