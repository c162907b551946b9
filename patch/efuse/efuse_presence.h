// Whether the eFuse already holds a record or a whole record sequence, as the patch selection
// and the clearing steps ask it: a record is present when the seek for its kind, address and
// data in the main area (from EfuseSkipByte) finds it before the end of the written data.
#ifndef PATCH_EFUSE_EFUSE_PRESENCE_H
#define PATCH_EFUSE_EFUSE_PRESENCE_H

#include <cstdint>
#include <span>

#include "patch/autoload/record_kind.h"
#include "patch/run/io_request.h"

bool EfuseRecordPresent(IoRequest* context, Adapter* adapter, RecordKind kind, uint32_t address,
                        const uint8_t* data, uint8_t length);
// Present in the main area or in the internal area.
bool EfuseRecordPresentInEither(IoRequest* context, Adapter* adapter, RecordKind kind,
                                uint32_t address, const uint8_t* data, uint8_t length);

enum class SequenceMatch : uint8_t {
  kAbsent,   // its first record is not there
  kDiffers,  // its first record is there, the bytes behind it differ
  kPresent,  // the whole sequence is there
  kNoRoom,   // its first record is there with fewer bytes behind it than the sequence has
};

// Looks for `sequence` (complete records) by its first record; `position` is where that
// record lies when found.
SequenceMatch FindEfuseSequence(IoRequest* context, Adapter* adapter,
                                std::span<const uint8_t> sequence, uint32_t& position);

#endif  // PATCH_EFUSE_EFUSE_PRESENCE_H
