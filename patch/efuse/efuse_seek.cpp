/*
 * Turns a record search into a walk over one area of the eFuse. EfuseSeekArea derives the bounds
 * from the chip's profile values, and the longer seek overload passes them to SeekRecord with a
 * reader that refuses positions from EfuseTotalSize on. The shorter overload only supplies the
 * device reader, so both share one path and differ in where the bytes come from.
 */
#include "patch/efuse/efuse_seek.h"

#include "patch/autoload/content_seek.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_device_reader.h"

namespace {

// Internal (MCU) area bounds by HwSuppInternalEfuseVer: the area's base and its top byte,
// before the profile's skip counts are applied.
constexpr uint32_t kInternalBaseV1 = 0xC0;
constexpr uint32_t kInternalTopV1 = 0xFF;
constexpr uint32_t kInternalBaseV2 = 0x1D0;
constexpr uint32_t kInternalTopV2 = 0x3FF;

}  // namespace

ContentArea EfuseSeekArea(const IoRequest* context, bool internal) {
  const EfuseTable& efuse = context->Efuse;
  if (!internal || efuse.HwSuppInternalEfuseVer == 0) {
    return {efuse.EfuseSkipByte, efuse.EfuseAutoloadEnd};
  }
  bool second = efuse.HwSuppInternalEfuseVer >= 2;
  uint32_t base = second ? kInternalBaseV2 : kInternalBaseV1;
  uint32_t top = second ? kInternalTopV2 : kInternalTopV1;
  // The skip counts move the base up and the top down: version 1 with skips of 8 and 7 gives 0xC0
  // + 8 = 0xC8 up to 0xFF - 7 = 0xF8.
  return {base + efuse.InternalEfuseSkipByte, top - efuse.InternalEfuseSkipLastOfByte};
}

uint16_t EfuseSeekGphyUphyAndEndOfOtp(IoRequest* context, Adapter* adapter, RecordKind kind,
                                      uint32_t address, const uint8_t* data, uint8_t length,
                                      bool internal, uint16_t start, const EfuseByteReader& read) {
  Report(context, DBG_TRACE, 0, "#%d EfuseSeekGphyUphyAndEndOfOtp ====>\n", adapter->NicIndex);
  const uint32_t totalSize = context->Efuse.EfuseTotalSize;
  // A record running over the array's last byte would otherwise read wrapped-around
  // addresses (or block 1 on DWORD chips) as its continuation.
  auto readByte = [&](uint32_t position, uint8_t& value) {
    // The bound is tested on the 32-bit position, before the cast to 16 bits, and a position that
    // fails it never reaches the reader.
    return position < totalSize && read(static_cast<uint16_t>(position), value) == PG_SUCCESS;
  };
  const SeekQuery query{kind, address, data, length};
  uint32_t position = SeekRecord(query, EfuseSeekArea(context, internal), totalSize, start,
                                 context->HwSuppOtpVer, readByte);
  Report(context, DBG_TRACE, 0, "#%d <==== EfuseSeekGphyUphyAndEndOfOtp\n", adapter->NicIndex);
  // The array sizes of 256 and 1024 bytes both fit 16 bits, so the total size survives this cast
  // as the not-found answer.
  return static_cast<uint16_t>(position);
}

uint16_t EfuseSeekGphyUphyAndEndOfOtp(IoRequest* context, Adapter* adapter, RecordKind kind,
                                      uint32_t address, const uint8_t* data, uint8_t length,
                                      bool internal, uint16_t start) {
  return EfuseSeekGphyUphyAndEndOfOtp(context, adapter, kind, address, data, length, internal,
                                      start, EfuseDeviceReader(context, adapter));
}
