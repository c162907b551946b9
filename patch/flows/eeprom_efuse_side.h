// What the EEPROM flow needs of the chip's eFuse: the look at its content before the EEPROM is
// touched (settings that would fight the EEPROM), and the eFuse follow-up after an EEPROM /w
// (the matching eFuse patch and the clearing of eFuse settings the EEPROM now carries).
#ifndef PATCH_FLOWS_EEPROM_EFUSE_SIDE_H
#define PATCH_FLOWS_EEPROM_EFUSE_SIDE_H

#include <cstdint>

#include "patch/base/io_request.h"

// Preamble: takes the end of the eFuse main area (EfuseLastEndByte), parses the eFuse content
// without repairs and, on chips of LAN-configuration version 2, refuses LAN settings there
// that conflict with the EEPROM. Expects PLA configuration access enabled. 0 or a PgResult
// code.
uint32_t CheckEfuseBeforeEeprom(IoRequest* context, Adapter* adapter);

// Whether the eFuse holds the EEPROM-type strap record PLA 0xDC26 = 0x01: 0 with `held` set,
// or the code of a read that failed.
[[nodiscard]] uint32_t EfuseHoldsEepromTypeStrap(IoRequest* context, Adapter* adapter, bool& held);

// The eFuse patch an EEPROM /w will add, chosen from EepromCfgTable, and the room it needs
// (with the version record when the eFuse lacks it); reads only. Expects PLA configuration
// access enabled. 0, E_PG_EFUSE_FULL ("Efuse does not have enough space to PG.") or a failed
// read.
uint32_t CheckEfuseRoomForEepromWrite(IoRequest* context, Adapter* adapter);

// After a successful EEPROM /w (unless /noefpat): the eFuse patch and the clearing of
// conflicting eFuse settings. Expects PLA configuration access enabled. 0 or a PgResult code.
uint32_t PatchEfuseAfterEepromWrite(IoRequest* context, Adapter* adapter);

// The eFuse's housekeeping at the end of an EEPROM run whose eFuse main area ended at
// `efuseStart` before it: the version record when it grew and `result` is 0, the error
// status, and one write-count bit when it grew. Expects PLA configuration access enabled.
// Returns `result`, or the version record's failure.
uint32_t FinishEfuseSide(IoRequest* context, Adapter* adapter, uint32_t efuseStart,
                         uint32_t result);

#endif  // PATCH_FLOWS_EEPROM_EFUSE_SIDE_H
