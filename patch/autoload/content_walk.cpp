#include "patch/autoload/content_walk.h"

#include "patch/autoload/record_layout.h"

uint32_t WalkStart(const ContentArea& area, uint32_t start) {
  return (start > area.first && start < area.last) ? start : area.first;
}

WalkOutcome WalkContent(const ContentArea& area, uint32_t start, uint8_t hwSuppOtpVer,
                        const ContentByteReader& read, const RecordVisitor& visit) {
  uint32_t position = WalkStart(area, start);
  while (position <= area.last) {
    uint8_t typeByte = 0;
    if (!read(position, typeByte)) {
      return {WalkEnd::ReadFailed, position};
    }
    RecordKind kind = ClassifyRecord(typeByte, hwSuppOtpVer);
    if (kind == RecordKind::EndOfAutoload) {
      return {WalkEnd::EndOfAutoload, position};
    }
    if (visit && visit(position, typeByte, kind) == VisitStep::Stop) {
      return {WalkEnd::Stopped, position};
    }
    position += RecordSize(typeByte, hwSuppOtpVer);
  }
  return {WalkEnd::AreaExhausted, position};
}
