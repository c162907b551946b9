// Whether the eFuse already holds a record or a whole record sequence, as the patch selection
// and the clearing steps ask it: a record is present when the seek for its kind, address and
// data (from the area's skip byte) finds it before the end of the written data.
//
// Every answer is read from the eFuse. A read that fails leaves the answer unknown: the test
// returns the read's code, and the caller stops instead of taking a made-up "absent" (which
// would burn a record a second time) or "present" (which would leave one out).
#ifndef PATCH_EFUSE_EFUSE_PRESENCE_H
#define PATCH_EFUSE_EFUSE_PRESENCE_H

#include <cstdint>
#include <span>

#include "patch/autoload/record_kind.h"
#include "patch/base/io_request.h"

// In the main area. 0 with `present` set, or the failed read's code.
[[nodiscard]] uint32_t EfuseRecordPresent(IoRequest* context, Adapter* adapter, RecordKind kind,
                                          uint32_t address, const uint8_t* data, uint8_t length,
                                          bool& present);
// In the internal area.
[[nodiscard]] uint32_t EfuseInternalRecordPresent(IoRequest* context, Adapter* adapter,
                                                  RecordKind kind, uint32_t address,
                                                  const uint8_t* data, uint8_t length,
                                                  bool& present);
// In the main area or, on chips that have one, in the internal area.
[[nodiscard]] uint32_t EfuseRecordPresentInEither(IoRequest* context, Adapter* adapter,
                                                  RecordKind kind, uint32_t address,
                                                  const uint8_t* data, uint8_t length,
                                                  bool& present);
// The main-area record's position too (meaningful when present).
[[nodiscard]] uint32_t FindEfuseRecord(IoRequest* context, Adapter* adapter, RecordKind kind,
                                       uint32_t address, const uint8_t* data, uint8_t length,
                                       bool& present, uint32_t& position);

enum class SequenceMatch : uint8_t {
  kAbsent,   // its first record is not there
  kDiffers,  // its first record is there, the bytes behind it differ
  kPresent,  // the whole sequence is there
  kNoRoom,   // its first record is there with fewer bytes behind it than the sequence has
};

// Looks for `sequence` (complete records) by its first record, comparing the bytes the eFuse
// holds behind it; `position` is where that record lies when found. 0 or the failed read's
// code (`match` then means nothing).
[[nodiscard]] uint32_t FindEfuseSequence(IoRequest* context, Adapter* adapter,
                                         std::span<const uint8_t> sequence, SequenceMatch& match,
                                         uint32_t& position);

#endif  // PATCH_EFUSE_EFUSE_PRESENCE_H
