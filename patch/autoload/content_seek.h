// The seek over autoload content: walks the content and answers where the record asked
// for lies, or where the used content ends.
//
// Records of the asked kind are compared by address and, for PLA, USB and DASH OCP, by
// data length; GPHY, UPHY 3.0 and UPHY 2.0 by address (register number) only. SW-defined
// records never match. Without data a record with that address becomes the current match;
// with data its first `length` data bytes (memory order) must be equal too, and a record
// with other data forgets the current match, so the last record of an address decides.
//
// The answer: the current match when the walk met an End-of-autoload byte and a match
// stands; else that byte's position; when the walk ran out of area or a read failed, the
// last record that matched when it was read (even if cancelled later), else `notFound`.
#ifndef PATCH_AUTOLOAD_CONTENT_SEEK_H
#define PATCH_AUTOLOAD_CONTENT_SEEK_H

#include <cstdint>

#include "patch/autoload/content_walk.h"
#include "patch/autoload/record_kind.h"

struct SeekQuery {
  RecordKind kind = RecordKind::EndOfAutoload;
  // 16-bit register address (PLA, USB, GPHY), 8-bit UPHY 3.0 address, 5-bit UPHY 2.0
  // register number or 32-bit OCP address.
  uint32_t address = 0;
  // Null: match by address (and length) only. Else at least `length` bytes, in memory
  // order (GPHY and UPHY 3.0 values low byte first).
  const uint8_t* data = nullptr;
  uint8_t length = 0;
};

// End-of-content query: kind End of autoload, address 0, no data, length 1.
inline constexpr SeekQuery kEndOfContentQuery{RecordKind::EndOfAutoload, 0, nullptr, 1};

uint32_t SeekRecord(const SeekQuery& query, const ContentArea& area, uint32_t notFound,
                    uint32_t start, uint8_t hwSuppOtpVer, const ContentByteReader& read);

#endif  // PATCH_AUTOLOAD_CONTENT_SEEK_H
