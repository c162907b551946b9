/*
 * Answers a seek by walking the content once and comparing what the walk meets with the query.
 * SeekRecord hands WalkContent a visitor, which calls CompareRecord at each position and folds the
 * result into two shared variables: the last match and whether it still stands. How the walk ended
 * then decides whether both count or only the first. A record's address is read before its data,
 * so a mismatch costs few reads.
 */
#include "patch/autoload/content_seek.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "patch/autoload/record_layout.h"

namespace {

enum class Comparison : uint8_t {
  Other = 0,        // another kind, address or length
  Equal = 1,        // same address (and length), and same data when data is asked
  DataDiffers = 2,  // same address (and length), other data
  ReadFailed = 3,
};

// Reads `count` bytes from `position` into `out`.
bool ReadBytes(const ContentByteReader& read, uint32_t position, uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!read(position + static_cast<uint32_t>(i), out[i])) {
      return false;
    }
  }
  return true;
}

Comparison CompareRecord(const SeekQuery& query, uint32_t position, uint8_t typeByte,
                         RecordKind kind, uint8_t hwSuppOtpVer, const ContentByteReader& read) {
  if (kind != query.kind || kind == RecordKind::SwDefinedAccess) {
    return Comparison::Other;
  }
  const RecordLayout* layout = FindRecordLayout(kind);
  if (layout == nullptr) {
    return Comparison::Other;
  }
  uint8_t dataLength = RecordDataLength(typeByte, hwSuppOtpVer);
  // Kinds without a length mask skip this test, so a GPHY query of length 7 still matches by
  // register number alone. For the others a different length makes a different record, which
  // neither matches nor cancels a match.
  if (layout->lengthMask != 0 && dataLength != query.length) {
    return Comparison::Other;
  }
  std::array<uint8_t, kMaxRecordBytes> bytes{};
  bytes[0] = typeByte;
  if (!ReadBytes(read, position + 1, &bytes[1], layout->dataOffset - 1u)) {
    return Comparison::ReadFailed;
  }
  if (DecodeRecordAddress(kind, std::span(bytes).first(layout->dataOffset)) != query.address) {
    return Comparison::Other;
  }
  if (query.data == nullptr) {
    return Comparison::Equal;
  }
  std::span<uint8_t> data = std::span(bytes).subspan(layout->dataOffset, dataLength);
  if (!ReadBytes(read, position + layout->dataOffset, data.data(), data.size())) {
    return Comparison::ReadFailed;
  }
  // GPHY queries hold their value low byte first, so this must run before the comparison: 0xABCD
  // is compared as CD AB.
  DataToMemoryOrder(kind, data);
  // A record holds no more than its own data bytes.
  size_t count = std::min<size_t>(query.length, data.size());
  return std::equal(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(count), query.data)
             ? Comparison::Equal
             : Comparison::DataDiffers;
}

}  // namespace

uint32_t SeekRecord(const SeekQuery& query, const ContentArea& area, uint32_t notFound,
                    uint32_t start, uint8_t hwSuppOtpVer, const ContentByteReader& read) {
  uint32_t lastMatch = notFound;
  bool matchStands = false;
  auto visit = [&](uint32_t position, uint8_t typeByte, RecordKind kind) {
    switch (CompareRecord(query, position, typeByte, kind, hwSuppOtpVer, read)) {
      case Comparison::Equal:
        lastMatch = position;
        matchStands = true;
        break;
      case Comparison::DataDiffers:
        // lastMatch keeps its position here, because a walk that finds no end byte still answers
        // with it.
        matchStands = false;
        break;
      case Comparison::ReadFailed:
        return VisitStep::Stop;
      case Comparison::Other:
        break;
    }
    return VisitStep::Continue;
  };
  WalkOutcome outcome = WalkContent(area, start, hwSuppOtpVer, read, visit);
  if (outcome.end == WalkEnd::EndOfAutoload) {
    return matchStands ? lastMatch : outcome.position;
  }
  return lastMatch;
}
