// The serial number chip content holds, read from an image of the medium the way the content
// parser reads it (every record in order, the last one that sets a byte wins), so that the
// trace record can say which serial number an adapter had before and after its job.
#ifndef PATCH_TRACE_SERIAL_IN_CONTENT_H
#define PATCH_TRACE_SERIAL_IN_CONTENT_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "patch/base/io_request.h"

// The six characters of the serial-number item in `image` (the whole eFuse or EEPROM, as
// `medium` says: PG_TARGET_EFUSE or PG_TARGET_EEPROM); none when the chip has no serial-number
// format or the content holds no whole one.
std::optional<std::string> SerialInContent(const IoRequest& context, uint32_t medium,
                                           std::span<const uint8_t> image);

#endif  // PATCH_TRACE_SERIAL_IN_CONTENT_H
