// The record seek over eFuse content. The eFuse has a main autoload area (EfuseSkipByte up
// to its limit byte EfuseAutoloadEnd) and, on most chips, an internal (MCU) area; each is
// walked on its own. A seek that meets neither the record nor an End-of-autoload byte
// answers the last match or EfuseTotalSize, which callers treat as full.
#ifndef PATCH_EFUSE_EFUSE_SEEK_H
#define PATCH_EFUSE_EFUSE_SEEK_H

#include <cstdint>
#include <functional>

#include "patch/autoload/content_walk.h"
#include "patch/autoload/record_kind.h"
#include "patch/base/io_request.h"

// Reads the eFuse byte at `position`: 0 or a PgResult code. The device form is EFuseRead.
using EfuseByteReader = std::function<uint32_t(uint16_t position, uint8_t& value)>;

// The area a seek walks: the internal area when `internal` is set and the chip has one
// (HwSuppInternalEfuseVer 1 or 2), else the main area.
ContentArea EfuseSeekArea(const IoRequest* context, bool internal);

// The position of the record of `kind` at `address` (with `length` data bytes, and the
// data when given), or of the end of the area's used content (`lastEndByte`); see the seek
// rules of the autoload content. `start` is used when it lies strictly inside the area.
// A failed read ends the walk. Bytes at or beyond EfuseTotalSize are not part of the
// array and count as a failed read.
uint16_t EfuseSeekGphyUphyAndEndOfOtp(IoRequest* context, Adapter* adapter, RecordKind kind,
                                      uint32_t address, const uint8_t* data, uint8_t length,
                                      bool internal, uint16_t start, const EfuseByteReader& read);

// The same over the adapter's eFuse as the device layer reads it (EfuseDeviceReader).
uint16_t EfuseSeekGphyUphyAndEndOfOtp(IoRequest* context, Adapter* adapter, RecordKind kind,
                                      uint32_t address, const uint8_t* data, uint8_t length,
                                      bool internal, uint16_t start);

#endif  // PATCH_EFUSE_EFUSE_SEEK_H
