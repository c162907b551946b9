// The EEPROM branch of the adapter job: the one EEPROM command of the run on one adapter,
// with the checks before it (eFuse conflicts, the EEPROM type strap, the free area) and the
// housekeeping every change needs after it (write counter, error status, version record, CFG
// write-back).
#ifndef PATCH_FLOWS_PG_EEPROM_H
#define PATCH_FLOWS_PG_EEPROM_H

#include <cstdint>

#include "patch/base/io_request.h"

// 0 or the command's PgResult code. Needs the chip profile and the presence check.
uint32_t ProgramEeprom(IoRequest* context, Adapter* adapter);

// Reads the EEPROM's content into EepromImage and its items into EepromNicTable (interface
// opened and closed here). 0 or the parse result.
uint32_t SetEepromOtpTable(IoRequest* context, Adapter* adapter);

// Bytes a /w of EepromCfgTable and the selected patches needs: the header, the patches and
// every present item by its record cost.
uint32_t EepromProgramBytes(const IoRequest* context);

// Bytes of the selected patches alone.
uint32_t EepromPatchBytes(const IoRequest* context);

#endif  // PATCH_FLOWS_PG_EEPROM_H
