/*
 * Answers whether a record or a sequence is in the eFuse by comparing two seek results: the end of
 * the written data and the position of the record. Both seeks share one CheckedSeek, whose
 * `failed` field tells a true position from one left by a broken read. The public functions choose
 * the main or internal area and go through FindIn; FindEfuseSequence then compares the bytes from
 * the found position on.
 */
#include "patch/efuse/efuse_presence.h"

#include <optional>

#include "patch/autoload/record_layout.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_device_reader.h"
#include "patch/efuse/efuse_seek.h"

namespace {

// Both seeks of a presence test through one reader that keeps the first failed read: a seek
// whose read fails answers a position that means nothing.
struct CheckedSeek {
  IoRequest* context;
  Adapter* adapter;
  bool internal;
  uint32_t failed = 0;

  uint16_t operator()(RecordKind kind, uint32_t address, const uint8_t* data, uint8_t length) {
    // The internal area starts at its own first position, the main area at the skip byte.
    const uint16_t start = internal ? static_cast<uint16_t>(EfuseSeekArea(context, true).first)
                                    : context->Efuse.EfuseSkipByte;
    const EfuseByteReader device = EfuseDeviceReader(context, adapter);
    const EfuseByteReader read = [this, &device](uint16_t position, uint8_t& value) {
      const uint32_t code = device(position, value);
      // The first non-zero code is kept and a later good read does not clear it, so the caller can
      // test it after the seek returns. The reader still passes each read's own code to the seek.
      failed = failed != 0 ? failed : code;
      return code;
    };
    return EfuseSeekGphyUphyAndEndOfOtp(context, adapter, kind, address, data, length, internal,
                                        start, read);
  }
};

uint32_t FindIn(IoRequest* context, Adapter* adapter, bool internal, RecordKind kind,
                uint32_t address, const uint8_t* data, uint8_t length, bool& present,
                uint32_t& position) {
  present = false;
  CheckedSeek seek{context, adapter, internal};
  // The end is sought first because it is the bound for the record's position; if this seek fails,
  // the second is not started.
  const uint16_t end = seek(RecordKind::EndOfAutoload, 0, nullptr, 1);
  if (seek.failed != 0) {
    return seek.failed;
  }
  position = seek(kind, address, data, length);
  if (seek.failed != 0) {
    return seek.failed;
  }
  // Strictly before the end: with the end at 40, a position of 36 is present and 40 is absent.
  present = position < end;
  return 0;
}

}  // namespace

uint32_t FindEfuseRecord(IoRequest* context, Adapter* adapter, RecordKind kind, uint32_t address,
                         const uint8_t* data, uint8_t length, bool& present, uint32_t& position) {
  return FindIn(context, adapter, false, kind, address, data, length, present, position);
}

uint32_t EfuseRecordPresent(IoRequest* context, Adapter* adapter, RecordKind kind, uint32_t address,
                            const uint8_t* data, uint8_t length, bool& present) {
  uint32_t position = 0;
  return FindIn(context, adapter, false, kind, address, data, length, present, position);
}

uint32_t EfuseInternalRecordPresent(IoRequest* context, Adapter* adapter, RecordKind kind,
                                    uint32_t address, const uint8_t* data, uint8_t length,
                                    bool& present) {
  uint32_t position = 0;
  return FindIn(context, adapter, true, kind, address, data, length, present, position);
}

uint32_t EfuseRecordPresentInEither(IoRequest* context, Adapter* adapter, RecordKind kind,
                                    uint32_t address, const uint8_t* data, uint8_t length,
                                    bool& present) {
  if (const uint32_t code =
          EfuseRecordPresent(context, adapter, kind, address, data, length, present)) {
    return code;
  }
  // When the chip has no internal area, `present` is still false from the first test and stands as
  // the answer.
  if (present || context->Efuse.HwSuppInternalEfuseVer == 0) {
    return 0;
  }
  return EfuseInternalRecordPresent(context, adapter, kind, address, data, length, present);
}

uint32_t FindEfuseSequence(IoRequest* context, Adapter* adapter, std::span<const uint8_t> sequence,
                           SequenceMatch& match, uint32_t& position) {
  match = SequenceMatch::kAbsent;
  // Only the first record is decoded, to get the kind, address and data to seek for. A sequence
  // that does not decode gives kAbsent with code 0, not an error.
  const std::optional<DecodedRecord> first = DecodeRecord(sequence, context->HwSuppOtpVer);
  if (!first) {
    return 0;
  }
  bool found = false;
  if (const uint32_t code =
          FindEfuseRecord(context, adapter, first->kind, first->address, first->data.data(),
                          first->dataLength, found, position)) {
    return code;
  }
  if (!found) {
    return 0;
  }
  // The first test keeps the unsigned subtraction from wrapping when the position lies past the
  // end. With the end at 100 and the record at 90, a 10-byte sequence is compared and an 11-byte
  // one gives kNoRoom.
  if (context->Efuse.EfuseAutoloadEnd < position ||
      context->Efuse.EfuseAutoloadEnd - position < sequence.size()) {
    match = SequenceMatch::kNoRoom;
    return 0;
  }
  // The eFuse itself, not an image of it that may be older.
  for (size_t i = 0; i < sequence.size(); ++i) {
    uint8_t value = 0;
    if (const uint32_t code =
            EFuseRead(context, adapter, static_cast<uint16_t>(position + i), value)) {
      return code;
    }
    // One differing byte settles the answer, so the rest is not read.
    if (value != sequence[i]) {
      match = SequenceMatch::kDiffers;
      return 0;
    }
  }
  match = SequenceMatch::kPresent;
  return 0;
}
