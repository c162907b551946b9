// Map and bin files of EEPROM and eFuse content: dumps of the whole content and the load of
// an EEPROM from a map file. The medium's word or byte access comes in as a function, so the
// same operations serve the device and an image in memory.
#ifndef PATCH_AUTOLOAD_CONTENT_FILES_H
#define PATCH_AUTOLOAD_CONTENT_FILES_H

#include <cstdint>
#include <functional>

#include "patch/base/io_request.h"

// EEPROM word access: 0 or a PgResult code.
using EepromWordReader = std::function<uint32_t(uint8_t word, uint16_t& value)>;
using EepromWordWriter = std::function<uint32_t(uint8_t word, uint16_t value)>;
// eFuse byte read: 0 or a PgResult code.
using EfuseByteRead = std::function<uint32_t(uint16_t position, uint8_t& value)>;

// Words 0 .. EepromSize/2 - 1, low byte first. 0, E_PG_FILE_OPEN_ERROR or
// E_PG_EEPROM_READ_FAIL (the file keeps the values written before).
uint32_t DumpEepromToMap(IoRequest* context, Adapter* adapter, const char* fileName,
                         const EepromWordReader& read);
uint32_t DumpEepromToBin(IoRequest* context, Adapter* adapter, const char* fileName,
                         const EepromWordReader& read);

// Reads EepromSize values into EepromImage, sets the identification code when it is wrong,
// and writes the words before EepromLimit (with /manchg not the node ID). A file that is
// short, too long or not a map changes nothing: E_PG_FILE_OPEN_ERROR. Else 0 or the word
// write's code.
uint32_t LoadEepromFromMap(IoRequest* context, Adapter* adapter, const char* fileName,
                           const EepromWordWriter& write);

// True when an eFuse dump includes `position` (the internal blocks only with /intrbl or
// /icinfo on chips that have them).
bool EfusePositionDumped(const IoRequest& context, uint32_t position);

// The dumped positions from EfuseHideByte on. 0, E_PG_FILE_OPEN_ERROR or the read's code.
uint32_t DumpEfuseToMap(IoRequest* context, Adapter* adapter, const char* fileName,
                        const EfuseByteRead& read);
uint32_t DumpEfuseToBin(IoRequest* context, Adapter* adapter, const char* fileName,
                        const EfuseByteRead& read);

#endif  // PATCH_AUTOLOAD_CONTENT_FILES_H
