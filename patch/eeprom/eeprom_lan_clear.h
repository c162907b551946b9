// Removing one LAN-configuration record from the EEPROM: a LAN setting the eFuse is about to
// take over must not be overridden by an older record in the EEPROM. The record is cut out and
// everything behind it moves up four bytes, so the space is reused.
#ifndef PATCH_EEPROM_EEPROM_LAN_CLEAR_H
#define PATCH_EEPROM_EEPROM_LAN_CLEAR_H

#include <cstdint>

#include "patch/base/io_request.h"

// Each removes the last record of its kind (LAN disable, link OK, LAN wake) and returns 0 when
// there is none; E_PG_EFUSE_LAN_CFG_ERROR on a chip without that LAN-configuration version,
// or the failing read or write's code. Expect the EEPROM interface open.
uint32_t EepromClearLanDisable(IoRequest* context, Adapter* adapter);
uint32_t EepromClearLinkOk(IoRequest* context, Adapter* adapter);
uint32_t EepromClearLanWake(IoRequest* context, Adapter* adapter);

// The steps the chip's LAN-configuration version takes, the first failure ending them:
// version 1 LAN disable then link OK, version 2 LAN wake, others none.
uint32_t EepromClearLanCfg(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EEPROM_EEPROM_LAN_CLEAR_H
