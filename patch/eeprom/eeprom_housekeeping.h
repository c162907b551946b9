// What every EEPROM change needs besides its own records: the check that the free area after
// the content is blank, the tool's version record, the write counter and the error status
// byte in the container's tail. Building blocks of the EEPROM flow; each expects the EEPROM
// interface open.
#ifndef PATCH_EEPROM_EEPROM_HOUSEKEEPING_H
#define PATCH_EEPROM_EEPROM_HOUSEKEEPING_H

#include <cstdint>

#include "patch/base/io_request.h"

// Every byte from `endOfContent` up to the limit byte must read 0xFF. A stray byte fails with
// E_PG_EEPROM_CONTENT_ERROR, or with /rec is set to 0xFF (RECOVERY raised); content ending
// beyond the limit is E_PG_EEPROM_FULL.
uint32_t CheckNICEepromContent(IoRequest* context, Adapter* adapter, uint32_t endOfContent);

// Appends the tool's version record at the end of content unless the content holds it. Without
// room: the 3320BPU goes on without it, other chips fail with E_PG_EEPROM_FULL.
uint32_t WritePGVersionToEeprom(IoRequest* context, Adapter* adapter);

// Counts one programming run in the write counter: clears the lowest set bit of the last byte,
// or of the byte before it once the last is all zero; nothing when both are zero.
uint32_t CountEepromWritingNum(IoRequest* context, Adapter* adapter);

// Clears the error status byte's active-low bits of the flags raised in EepromIoErr; the word
// is written only when it changes.
uint32_t WrEepromIoErrToNic(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EEPROM_EEPROM_HOUSEKEEPING_H
