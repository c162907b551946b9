// Reading the EEPROM's content into EepromImage: the tail bytes (error status and write
// counter), then the header and the records up to the end of autoload; /dump reads every byte.
#ifndef PATCH_EEPROM_EEPROM_DUMP_H
#define PATCH_EEPROM_EEPROM_DUMP_H

#include <cstdint>

#include "patch/base/io_request.h"

// Bytes not read stay 0xFF; `toShadow` also fills EepromShadow; `print` shows the image 16
// bytes to a line. 0 or the first read failure (E_PG_EEPROM_READ_FAIL).
uint32_t DumpEeprom(IoRequest* context, Adapter* adapter, bool print, bool toShadow);

#endif  // PATCH_EEPROM_EEPROM_DUMP_H
