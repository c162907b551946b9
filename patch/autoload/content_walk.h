// The walk over autoload content, shared by the EEPROM and the eFuse: from the area's
// first byte (or a start hint strictly inside the area) it steps over fillers and unknown
// bytes one by one and over records by their size, until an End-of-autoload byte, the
// end of the area or a failed read. Bytes come from a reader, so the same walk serves a
// device, an image in memory or a test array.
#ifndef PATCH_AUTOLOAD_CONTENT_WALK_H
#define PATCH_AUTOLOAD_CONTENT_WALK_H

#include <cstdint>
#include <functional>
#include <optional>

#include "patch/autoload/record_kind.h"

// The bytes a walk covers: records may start at `first` .. `last`. `last` is the medium's
// limit byte, which the walk still reads.
struct ContentArea {
  uint32_t first = 0;
  uint32_t last = 0;
};

// Reads the content byte at `position`; false when the read failed.
using ContentByteReader = std::function<bool(uint32_t position, uint8_t& value)>;

enum class VisitStep : uint8_t { Continue = 0, Stop = 1 };

// Called for every byte or record the walk meets before the end: its position, type
// byte and kind. A record visitor may read further bytes through the reader.
using RecordVisitor =
    std::function<VisitStep(uint32_t position, uint8_t typeByte, RecordKind kind)>;

// A visitor that also decides how far the walk steps on: `step` comes in as the size of
// what it met and may be changed, e.g. to step over padding voided together with a record.
using SteppingVisitor =
    std::function<VisitStep(uint32_t position, uint8_t typeByte, RecordKind kind, uint32_t& step)>;

enum class WalkEnd : uint8_t {
  EndOfAutoload = 0,  // met an End-of-autoload byte
  AreaExhausted = 1,  // went past the area's last byte
  ReadFailed = 2,     // the reader failed on a type byte
  Stopped = 3,        // the visitor asked to stop
};

struct WalkOutcome {
  WalkEnd end = WalkEnd::AreaExhausted;
  // The End-of-autoload byte, the first position past the area, the byte whose read
  // failed, or the record the visitor stopped at.
  uint32_t position = 0;
};

// The area of records from `first` up to, not including, `end` (a bound past the limit
// byte); none when `end` is not past `first`.
std::optional<ContentArea> AreaBefore(uint32_t first, uint32_t end);

// Where a walk begins: `start` when it lies strictly between the area's first and last
// byte, else the first byte.
uint32_t WalkStart(const ContentArea& area, uint32_t start);

// Walks `area` from WalkStart(area, start), classifying with `hwSuppOtpVer`.
WalkOutcome WalkContent(const ContentArea& area, uint32_t start, uint8_t hwSuppOtpVer,
                        const ContentByteReader& read, const RecordVisitor& visit);

// The same walk, stepping as far as the visitor says.
WalkOutcome WalkContentStepping(const ContentArea& area, uint32_t start, uint8_t hwSuppOtpVer,
                                const ContentByteReader& read, const SteppingVisitor& visit);

#endif  // PATCH_AUTOLOAD_CONTENT_WALK_H
