// Opening the controller's EEPROM interface before EEPROM work and closing it after, per chip
// family: the 3320 family lends the EEPROM its PADMUX pins (saved, switched, restored), the
// 3330 and 3360 families have an access-enable bit, and the 3360 family also selects the
// two-wire or 93Cxx interface once the type is known.
#ifndef PATCH_EEPROM_EEPROM_CONFIG_H
#define PATCH_EEPROM_EEPROM_CONFIG_H

#include "patch/base/io_request.h"

void EepromConfigEnable(IoRequest* context, Adapter* adapter);
void EepromConfigDisable(IoRequest* context, Adapter* adapter);

// 3320 family: keep the three PADMUX words, switch them to the EEPROM functions, put the kept
// words back.
void StorePADMUXSetting(IoRequest* context, Adapter* adapter);
void WritePADMUXSetting(IoRequest* context, Adapter* adapter);
void RestorePADMUXSetting(IoRequest* context, Adapter* adapter);

// 3360 family: bits 8..6 of the interface select name the two-wire or the 93Cxx interface.
void SelectEepromInterface(IoRequest* context, Adapter* adapter, bool twoWire);

#endif  // PATCH_EEPROM_EEPROM_CONFIG_H
