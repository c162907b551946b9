// Where a record about to be written goes: over an existing record of the same kind and
// address (and data length) in place, or appended at the end of the used content when it
// fits before the limit byte; else the content is full. The USB mailbox record (PLA 0xEA08)
// and SW-defined records are always appended; the version record is not written again when
// the content already holds it.
#ifndef PATCH_AUTOLOAD_RECORD_PLACEMENT_H
#define PATCH_AUTOLOAD_RECORD_PLACEMENT_H

#include <cstdint>

#include "patch/autoload/content_seek.h"
#include "patch/autoload/content_walk.h"
#include "patch/autoload/record_space.h"

enum class Placement : uint8_t {
  Append = 0,          // at the end of the used content, after `padding` filler bytes
  Overwrite = 1,       // over the existing record at `position`
  AlreadyPresent = 2,  // the same record is there: nothing to write
  Full = 3,            // no room before the limit byte
};

struct PlacementResult {
  Placement how = Placement::Full;
  uint32_t position = 0;  // where the record (not its padding) goes
  uint32_t padding = 0;   // 0x00 bytes written first when appending
};

// Filler bytes a medium puts in front of a record appended at `position` (0: none).
using PaddingRule = uint32_t (*)(uint32_t position);

struct PlacementQuery {
  SeekQuery record;            // kind, address, data and data length of the new record
  uint32_t size = 0;           // the record's size in bytes
  bool versionRecord = false;  // the tool's version record (stricter room)
  PaddingRule padding = nullptr;
};

// `notFound` is what a seek answers when it meets neither the record nor an end.
PlacementResult PlaceRecord(const PlacementQuery& query, const ContentArea& area, uint32_t notFound,
                            uint8_t hwSuppOtpVer, const ContentByteReader& read);

#endif  // PATCH_AUTOLOAD_RECORD_PLACEMENT_H
