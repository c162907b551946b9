/*
 * Walks autoload content record by record and reports where and why it ended. WalkContent wraps a
 * plain visitor in one that leaves the step alone, so WalkContentStepping holds the only loop.
 */
#include "patch/autoload/content_walk.h"

#include "patch/autoload/record_layout.h"

std::optional<ContentArea> AreaBefore(uint32_t first, uint32_t end) {
  if (end <= first) {
    return std::nullopt;
  }
  return ContentArea{first, end - 1};
}

uint32_t WalkStart(const ContentArea& area, uint32_t start) {
  return (start > area.first && start < area.last) ? start : area.first;
}

WalkOutcome WalkContent(const ContentArea& area, uint32_t start, uint8_t hwSuppOtpVer,
                        const ContentByteReader& read, const RecordVisitor& visit) {
  return WalkContentStepping(
      area, start, hwSuppOtpVer, read,
      [&visit](uint32_t position, uint8_t typeByte, RecordKind kind, uint32_t&) {
        return visit ? visit(position, typeByte, kind) : VisitStep::Continue;
      });
}

WalkOutcome WalkContentStepping(const ContentArea& area, uint32_t start, uint8_t hwSuppOtpVer,
                                const ContentByteReader& read, const SteppingVisitor& visit) {
  uint32_t position = WalkStart(area, start);
  while (position <= area.last) {
    uint8_t typeByte = 0;
    if (!read(position, typeByte)) {
      return {WalkEnd::ReadFailed, position};
    }
    RecordKind kind = ClassifyRecord(typeByte, hwSuppOtpVer);
    // Tested before the visitor is called, so visitors do not see the end byte.
    if (kind == RecordKind::EndOfAutoload) {
      return {WalkEnd::EndOfAutoload, position};
    }
    uint32_t step = RecordSize(typeByte, hwSuppOtpVer);
    // A visitor that changes `step` must leave it above zero, or the loop meets the same byte
    // again.
    if (visit && visit(position, typeByte, kind, step) == VisitStep::Stop) {
      return {WalkEnd::Stopped, position};
    }
    // May pass area.last by more than one: a 5-byte record at 122 gives 127.
    position += step;
  }
  return {WalkEnd::AreaExhausted, position};
}
