// The record seek over the EEPROM's content: records lie from EepromSkipByte up to the
// limit byte EepromLimit; a seek that finds neither the record nor an end answers
// EepromSize. Bytes come through a reader so that the EEPROM device access, the content
// image or a test array can serve them.
#ifndef PATCH_EEPROM_EEPROM_SEEK_H
#define PATCH_EEPROM_EEPROM_SEEK_H

#include <cstdint>
#include <functional>

#include "patch/autoload/record_kind.h"
#include "patch/base/io_request.h"

// Reads the EEPROM byte at `offset`: 0 or a PgResult code.
using EepromByteReader = std::function<uint32_t(uint16_t offset, uint8_t& value)>;

// The position of the record of `kind` at `address` (with `length` data bytes, and the
// data when given), or of the end of the used content; see the seek rules of the
// autoload content. `start` is used when it lies strictly inside the record area. Bytes at
// or beyond EepromSize are not part of the EEPROM and count as a failed read.
uint16_t EepromSeekGphyUphyAndEndOfOtp(IoRequest* context, Adapter* adapter, RecordKind kind,
                                       uint32_t address, const uint8_t* data, uint8_t length,
                                       uint16_t start, const EepromByteReader& read);

// The end of the used content: End-of-autoload seek from EepromSkipByte.
uint16_t EepromEndOfContent(IoRequest* context, Adapter* adapter, const EepromByteReader& read);

#endif  // PATCH_EEPROM_EEPROM_SEEK_H
