#include "patch/autoload/record_space.h"

#include "patch/autoload/version_record.h"

namespace {

constexpr uint32_t kUphy20Alignment = 16;

}  // namespace

bool ContentFull(uint32_t endOfContent, uint32_t limit) {
  return endOfContent > limit;
}

bool RecordFits(uint32_t position, uint32_t size, uint32_t limit) {
  // A position beyond the limit has no room at all (and must not wrap around).
  return position <= limit && limit - position >= size;
}

bool VersionRecordFits(uint32_t position, uint32_t limit) {
  return static_cast<uint64_t>(position) + kVersionRecordSize < limit;
}

uint32_t Uphy20PaddingOn3320(uint32_t position) {
  const uint32_t offset = position % kUphy20Alignment;
  return offset >= kUphy20Alignment - kMaxUphy20Padding ? kUphy20Alignment - offset : 0;
}
