/*
 * Adapts the shared record seek to the EEPROM: it supplies the record area, the part's size and a
 * byte reader that stops at the end of the part. The end-of-content search is the same seek with
 * an end-of-autoload query.
 */
#include "patch/eeprom/eeprom_seek.h"

#include "patch/autoload/content_seek.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"

uint16_t EepromSeekGphyUphyAndEndOfOtp(IoRequest* context, Adapter* adapter, RecordKind kind,
                                       uint32_t address, const uint8_t* data, uint8_t length,
                                       uint16_t start, const EepromByteReader& read) {
  Report(context, DBG_TRACE, 0, "#%d EepromSeekGphyUphyAndEndOfOtp ====>\n", adapter->NicIndex);
  const EepromTable& eeprom = context->Eeprom;
  const ContentArea area{eeprom.EepromSkipByte, eeprom.EepromLimit};
  // A record running over the last byte would otherwise read wrapped-around word indexes.
  auto readByte = [&](uint32_t position, uint8_t& value) {
    // The bound is tested on the 32-bit position first, so the reader is not called past the part
    // and the narrowing cannot turn a large position into a small one.
    return position < eeprom.EepromSize &&
           read(static_cast<uint16_t>(position), value) == PG_SUCCESS;
  };
  const SeekQuery query{kind, address, data, length};
  uint32_t position =
      SeekRecord(query, area, eeprom.EepromSize, start, context->HwSuppOtpVer, readByte);
  Report(context, DBG_TRACE, 0, "#%d <==== EepromSeekGphyUphyAndEndOfOtp\n", adapter->NicIndex);
  return static_cast<uint16_t>(position);
}

uint16_t EepromEndOfContent(IoRequest* context, Adapter* adapter, const EepromByteReader& read) {
  return EepromSeekGphyUphyAndEndOfOtp(context, adapter, RecordKind::EndOfAutoload, 0, nullptr, 1,
                                       context->Eeprom.EepromSkipByte, read);
}
