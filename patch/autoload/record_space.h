// Room for records in front of a medium's limit byte. The limit byte itself is never
// covered by a record, so a walk over content that is not full always meets an end.
#ifndef PATCH_AUTOLOAD_RECORD_SPACE_H
#define PATCH_AUTOLOAD_RECORD_SPACE_H

#include <cstdint>

// The content is full when its end lies beyond the limit byte.
bool ContentFull(uint32_t endOfContent, uint32_t limit);

// A record of `size` bytes may be written at `position` when it ends at least one byte
// before the limit byte (limit - position >= size).
bool RecordFits(uint32_t position, uint32_t size, uint32_t limit);

// The version record is written only when position + 7 < limit.
bool VersionRecordFits(uint32_t position, uint32_t limit);

// UPHY 2.0 records on the 3320 family start on a 16-byte boundary when they would otherwise
// start in the last two bytes of one: the 0x00 fillers put in front of one appended at
// `position` (0: none, at most kMaxUphy20Padding).
inline constexpr uint32_t kMaxUphy20Padding = 2;
uint32_t Uphy20PaddingOn3320(uint32_t position);

#endif  // PATCH_AUTOLOAD_RECORD_SPACE_H
