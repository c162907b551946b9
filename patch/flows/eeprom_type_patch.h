// The 3330 family learns at power-up whether a 93C56/93C66 is fitted from PLA 0xDC26 bit 0,
// which an eFuse record can set. When the run names the EEPROM type, the live register and
// that record are brought in line with it.
#ifndef PATCH_FLOWS_EEPROM_TYPE_PATCH_H
#define PATCH_FLOWS_EEPROM_TYPE_PATCH_H

#include <cstdint>

#include "patch/base/io_request.h"

// 0, 255 for a type without a strap, or the eFuse or register step's code. A /w leaves the
// eFuse record to the eFuse patch after the write (EepromTypeStrapPending).
uint32_t PatchEepromType(IoRequest* context, Adapter* adapter);

#endif  // PATCH_FLOWS_EEPROM_TYPE_PATCH_H
