/*
 * Looks after the parts of the EEPROM around its records: the free area, the version record, the
 * write counter and the error status. Each public function does one of these jobs on its own and
 * returns 0 or the first failure's code. They share the context's EEPROM table, where EepromLimit
 * closes the content area and EepromIoErr collects flags during a run. Recovering a stray byte
 * raises such a flag in memory; WrEepromIoErrToNic is the step that carries flags to the part.
 */
#include "patch/eeprom/eeprom_housekeeping.h"

#include "patch/autoload/eeprom_container.h"
#include "patch/autoload/record_space.h"
#include "patch/autoload/version_record.h"
#include "patch/base/print.h"
#include "patch/base/register_map_table.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/eeprom/eeprom_access.h"
#include "patch/eeprom/eeprom_markers.h"
#include "patch/eeprom/eeprom_registers.h"
#include "patch/eeprom/eeprom_seek.h"
#include "patch/eeprom/eeprom_stage.h"

namespace {

// Only the low four bits of EepromIoErr are carried into the status byte.
constexpr uint8_t kErrorFlags = 0x0F;

// A tail byte behind the limit byte, at `offset` as the container places it for the part's size.
using TailOffset = uint32_t (*)(uint32_t eepromSize);

uint32_t ReadTailByte(IoRequest* context, Adapter* adapter, TailOffset offset, uint8_t& value) {
  return EepromRead(context, adapter, static_cast<uint16_t>(offset(context->Eeprom.EepromSize)),
                    value);
}

uint32_t WriteTailByte(IoRequest* context, Adapter* adapter, TailOffset offset, uint8_t value) {
  const uint8_t bytes[1] = {value};
  return EepromWriteBytes(context, adapter, offset(context->Eeprom.EepromSize), bytes);
}

// A stray byte in the free area: reported, and with /rec set back to 0xFF.
uint32_t StrayByte(IoRequest* context, Adapter* adapter, uint32_t offset, uint8_t value) {
  // Without /rec the first stray byte is an error and ends the caller's check; with it, a repaired
  // byte returns 0 and the check moves on to the next offset.
  if (context->Flags.Recovery == 0) {
    Report(context, DBG_INFO, 0, "NIC EEPROM Content Byte(0x%lX)=0x%lX\n",
           static_cast<unsigned long>(offset), static_cast<unsigned long>(value));
    Report(context, DBG_INFO, kColorRed, "Remainder NIC EEPROM Content error !!! \n");
    return E_PG_EEPROM_CONTENT_ERROR;
  }
  Report(context, DBG_INFO, 0, "EEPROM(%04X) = 0x%02X\n", offset, value);
  if (EepromWriteEndOfAutoload(context, adapter, static_cast<uint16_t>(offset)) != 0) {
    Report(context, DBG_INFO, kColorRed, "Recover Fail !!!\n");
    Report(context, DBG_INFO, kColorRed, "Remainder NIC EEPROM Content error !!! \n");
    return E_PG_EEPROM_CONTENT_ERROR;
  }
  Report(context, DBG_INFO, 0, "Recover offset - 0x%lX to 0xFF Successfully\n",
         static_cast<unsigned long>(offset));
  context->Eeprom.EepromIoErr |= EEPROM_IO_ERR_RECOVERY;
  return 0;
}

}  // namespace

uint32_t CheckNICEepromContent(IoRequest* context, Adapter* adapter, uint32_t endOfContent) {
  OpTrace trace(context, adapter, "CheckNICEepromContent");
  const uint32_t limit = context->Eeprom.EepromLimit;
  if (ContentFull(endOfContent, limit)) {
    Report(context, DBG_INFO, kColorRed, "Chk Eeprom is full!!!\n");
    return E_PG_EEPROM_FULL;
  }
  // The limit byte itself is included, and the tail bytes behind it are not, since they may
  // rightly differ from 0xFF.
  for (uint32_t offset = endOfContent; offset <= limit; ++offset) {
    uint8_t value = 0;
    if (const uint32_t code = EepromRead(context, adapter, static_cast<uint16_t>(offset), value)) {
      return code;
    }
    if (value != 0xFF) {
      if (const uint32_t code = StrayByte(context, adapter, offset, value)) {
        return code;
      }
    }
  }
  return 0;
}

uint32_t WritePGVersionToEeprom(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "WritePGVersionToEeprom");
  const int index = static_cast<int>(adapter->NicIndex);
  // A read failing in either seek would pass for a part without the record or without room.
  uint32_t failed = 0;
  // The reader notes a failed read in this variable, so it is tested once, after both seeks have
  // run.
  const EepromByteReader read = EepromCheckedReader(context, adapter, failed);
  const uint32_t end = EepromEndOfContent(context, adapter, read);
  const uint16_t versionRegister = context->RegMap[REGMAP_VERSION_INFO];
  const uint32_t held = EepromSeekGphyUphyAndEndOfOtp(
      context, adapter, RecordKind::PlaAccess, versionRegister, kVersionRecordData.data(),
      static_cast<uint8_t>(kVersionRecordDataBytes), context->Eeprom.EepromSkipByte, read);
  if (failed != 0) {
    Report(context, DBG_INFO, kColorRed, "#%d Write EEPROM PG version Fail.\n", index);
    return failed;
  }
  // A record found before the end of the content means the version is already there, and writing
  // again would only use up space.
  if (held < end) {
    return 0;
  }
  if (!ContentFull(end, context->Eeprom.EepromLimit) &&
      VersionRecordFits(end, context->Eeprom.EepromLimit)) {
    const EncodedRecord record = EncodeVersionRecord(versionRegister);
    if (EepromWriteBytes(context, adapter, end, record.View()) != 0) {
      Report(context, DBG_INFO, kColorRed, "#%d Write EEPROM PG version Fail.\n", index);
      return E_PG_EEPROM_WRITE;
    }
    return 0;
  }
  // On parts with USB access a missing version record is tolerated: the version is only reported
  // and the result is success. On others the same lack of room is E_PG_EEPROM_FULL.
  if (context->HwSuppUsbAccess != 0) {
    Report(context, DBG_INFO, kColorDarkYellow, "#%d Skip PG version info to EEPROM!!!\n", index);
    // The configuration version is split at the thousands, so 2005 would print as 2.005.
    Report(context, DBG_INFO, kColorDarkYellow, "#%d Current PG verison is %d.%d(%d.%03d)\n", index,
           kVersionRecordMajor, kVersionRecordMinor, kVersionRecordCfgVersion / 1000,
           kVersionRecordCfgVersion % 1000);
    return 0;
  }
  Report(context, DBG_INFO, kColorRed, "#%d Write EEPROM PG version Fail. Eeprom is full!!!\n",
         index);
  Report(context, DBG_INFO, kColorRed, "#%d Write EEPROM PG version Fail.\n", index);
  return E_PG_EEPROM_FULL;
}

// Counts a write by clearing one bit, going from the first counter byte to the second once the
// first is zero. Two bytes starting at 0xFF therefore last for 16 writes; after that both are zero
// and the call succeeds without writing.
uint32_t CountEepromWritingNum(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "CountEepromWritingNum");
  for (TailOffset counter : {EepromCounterFirstOffset, EepromCounterSecondOffset}) {
    uint8_t value = 0;
    if (const uint32_t code = ReadTailByte(context, adapter, counter, value)) {
      return code;
    }
    if (value != 0) {
      // The expression drops the lowest set bit: 0xF0 & 0xEF gives 0xE0, then 0xC0, 0x80 and 0x00.
      return WriteTailByte(context, adapter, counter, static_cast<uint8_t>(value & (value - 1)));
    }
  }
  return 0;
}

// In the part a raised flag is a bit at 0, so an erased 0xFF means no errors. Bits are only ever
// cleared here, which keeps the flags of earlier runs.
uint32_t WrEepromIoErrToNic(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "WrEepromIoErrToNic");
  const auto flags = static_cast<uint8_t>(context->Eeprom.EepromIoErr & kErrorFlags);
  if (flags == 0) {
    return 0;
  }
  uint8_t status = 0;
  if (const uint32_t code = ReadTailByte(context, adapter, EepromErrorStatusOffset, status)) {
    return code;
  }
  // Flag 0x02 turns a status of 0xFF into 0xFD. If the status is 0xFD already, nothing changes and
  // the write is spared.
  const auto cleared = static_cast<uint8_t>(status & ~flags);
  if (cleared == status) {
    return 0;
  }
  return WriteTailByte(context, adapter, EepromErrorStatusOffset, cleared);
}
