// What the operator sees of an EEPROM's content: the items the content holds, its version
// record, the error status byte and the write counter of the container's tail, and the
// comparison of a CFG file with the content.
#ifndef PATCH_EEPROM_EEPROM_DISPLAY_H
#define PATCH_EEPROM_EEPROM_DISPLAY_H

#include <cstdint>

#include "patch/base/config_item.h"
#include "patch/base/io_request.h"

// The VID, PID or bcdDevice value an item of EepromNicTable holds: data bytes 0-1 low byte
// first, but bytes 2-3 for the PID of a mailbox record (UsbIdViaMailbox), where the PID lies in
// the upper half of the register word. /r and /vMAC both show what this gives.
uint16_t EepromUsbIdValue(const IoRequest& context, ItemId id, const ConfigItem& item);

// One line per item present in EepromNicTable, in table order, then the version record.
// 0, or E_PG_EEPROM_CONTENT_ERROR when the serial number fails its data check.
uint32_t ShowEepromItems(IoRequest* context, Adapter* adapter);

// "EEPROM PG Version(CFG Version) =" with the version record of EepromImage, or " N/A".
// True when the content holds one.
bool ShowEepromVersion(IoRequest* context, Adapter* adapter);

// The flags the error status byte holds cleared (active low), or "Normal".
void ShowEepromErrorStatus(IoRequest* context, uint8_t status);

// Counted writes of the two counter bytes: the lowest set bit of the last byte, else 8 plus
// the lowest set bit of the byte before it; -1 when both are zero (more than 16).
int EepromWriteCount(uint8_t last, uint8_t beforeLast);
void ShowEepromWriteCount(IoRequest* context, uint8_t last, uint8_t beforeLast);

// Reads the /cpcfg file into EepromCfgTable (the content parse has filled EepromNicTable) and
// lists every item that differs. 0 or E_PG_EEPROM_COMPARE_FAIL (or the CFG reader's code).
uint32_t CompareCfgWithEeprom(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EEPROM_EEPROM_DISPLAY_H
