// Clearing parameters from the EEPROM (/clrpara): every record of the chosen kinds (and
// address) is overwritten with 0x00 fillers, one byte at a time. Readers step over fillers, so
// the records are gone; the end of content stays where it was and the space is not reused.
#ifndef PATCH_EEPROM_EEPROM_CLEAR_PARA_H
#define PATCH_EEPROM_EEPROM_CLEAR_PARA_H

#include <cstdint>

#include "patch/base/io_request.h"

// Walks the content dumped into EepromShadow (DumpEeprom with toShadow) and voids the records
// of the kinds in `mask` & ClrParaMask whose address is ClrParaValue (any address with
// ClrParaSingleArg). 0 when done (also when nothing matched), E_PG_INPUT_ARGS_ERROR for a
// UPHY record the chip family cannot have, or the first failing write's code. Records voided
// before a failure stay void.
uint32_t ClearEepromPara(IoRequest* context, Adapter* adapter, uint32_t mask);

#endif  // PATCH_EEPROM_EEPROM_CLEAR_PARA_H
