#include "patch/efuse/efuse_presence.h"

#include <optional>

#include "patch/autoload/record_layout.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_device_reader.h"
#include "patch/efuse/efuse_seek.h"

namespace {

uint16_t Seek(IoRequest* context, Adapter* adapter, RecordKind kind, uint32_t address,
              const uint8_t* data, uint8_t length, bool internal) {
  const uint16_t start = internal ? static_cast<uint16_t>(EfuseSeekArea(context, true).first)
                                  : context->Efuse.EfuseSkipByte;
  // A failed read makes the seek answer the area's size: kept in PresenceReadFailed.
  const EfuseByteReader device = EfuseDeviceReader(context, adapter);
  uint32_t& failed = context->Efuse.PresenceReadFailed;
  const EfuseByteReader read = [&device, &failed](uint16_t position, uint8_t& value) {
    const uint32_t code = device(position, value);
    failed = failed != 0 ? failed : code;
    return code;
  };
  return EfuseSeekGphyUphyAndEndOfOtp(context, adapter, kind, address, data, length, internal,
                                      start, read);
}

bool PresentIn(IoRequest* context, Adapter* adapter, RecordKind kind, uint32_t address,
               const uint8_t* data, uint8_t length, bool internal) {
  const uint16_t end = Seek(context, adapter, RecordKind::EndOfAutoload, 0, nullptr, 1, internal);
  return Seek(context, adapter, kind, address, data, length, internal) < end;
}

}  // namespace

bool EfuseRecordPresent(IoRequest* context, Adapter* adapter, RecordKind kind, uint32_t address,
                        const uint8_t* data, uint8_t length) {
  return PresentIn(context, adapter, kind, address, data, length, false);
}

bool EfuseRecordPresentInEither(IoRequest* context, Adapter* adapter, RecordKind kind,
                                uint32_t address, const uint8_t* data, uint8_t length) {
  return PresentIn(context, adapter, kind, address, data, length, false) ||
         (context->Efuse.HwSuppInternalEfuseVer != 0 &&
          PresentIn(context, adapter, kind, address, data, length, true));
}

SequenceMatch FindEfuseSequence(IoRequest* context, Adapter* adapter,
                                std::span<const uint8_t> sequence, uint32_t& position) {
  const std::optional<DecodedRecord> first = DecodeRecord(sequence, context->HwSuppOtpVer);
  if (!first) {
    return SequenceMatch::kAbsent;
  }
  const uint16_t end = Seek(context, adapter, RecordKind::EndOfAutoload, 0, nullptr, 1, false);
  position = Seek(context, adapter, first->kind, first->address, first->data.data(),
                  first->dataLength, false);
  if (position >= end) {
    return SequenceMatch::kAbsent;
  }
  if (context->Efuse.EfuseAutoloadEnd < position ||
      context->Efuse.EfuseAutoloadEnd - position < sequence.size()) {
    return SequenceMatch::kNoRoom;
  }
  // The eFuse itself, not an image of it that may be older.
  for (size_t i = 0; i < sequence.size(); ++i) {
    uint8_t value = 0;
    if (EFuseRead(context, adapter, static_cast<uint16_t>(position + i), value) != 0 ||
        value != sequence[i]) {
      return SequenceMatch::kDiffers;
    }
  }
  return SequenceMatch::kPresent;
}
