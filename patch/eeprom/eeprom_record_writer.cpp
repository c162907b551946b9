/*
 * Places one autoload record in the EEPROM, over a matching earlier record or behind the last one.
 * Each public writer encodes its record and pairs it with a search key; Write refuses what cannot
 * be attempted, and Place does the search, the room check and the write. A constant rule per
 * record kind supplies the messages and the kind to search for, so the writers differ only in
 * encoding, key and placement flags. Positions come from the device on each call, so a record
 * written a moment ago is found by the next call.
 */
#include "patch/eeprom/eeprom_record_writer.h"

#include <array>
#include <optional>
#include <span>

#include "patch/autoload/record_layout.h"
#include "patch/autoload/record_space.h"
#include "patch/autoload/usb_mailbox.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/eeprom/eeprom_access.h"
#include "patch/eeprom/eeprom_seek.h"
#include "patch/eeprom/eeprom_stage.h"

namespace {

// What one writer says and how its record is placed.
struct WriterRule {
  const char* name;        // traced on entry and exit
  const char* fullBefore;  // the content is full already
  const char* fullAt;      // the record does not fit where it goes
  const char* writeError;
  // The seek looks for records of this kind only.
  RecordKind kind;
  bool alwaysAppend;  // never overwrites an earlier record
};

// clang-format off
constexpr WriterRule kPla{"EepromWritePLA", "Wr PLA Eeprom is full!!!\n",
    "Wr PLA 2 Eeprom is full!!!\n", "EepromWritePLA write data error!!!\n",
    RecordKind::PlaAccess, false};
constexpr WriterRule kUsb{"EepromWriteUSB", "Wr USB Eeprom is full!!!\n",
    "Wr USB 2 Eeprom is full!!!\n", "EepromWriteUSB write data error!!!\n",
    RecordKind::UsbAccess, false};
constexpr WriterRule kGphy{"EepromWriteGPHY", "Wr Gphy Eeprom is full!!!\n",
    "Wr Gphy 2 Eeprom is full!!!\n", "EepromWriteGPHY write data error!!!\n",
    RecordKind::GphyAccess, false};
constexpr WriterRule kUphy20{"EepromWriteUPHY20", "Wr Uphy20 Eeprom is full!!!\n",
    "Wr Uphy20 2 Eeprom is full!!!\n", "EepromWriteUPHY20 write data error!!!\n",
    RecordKind::Uphy20Access, false};
constexpr WriterRule kUphy30{"EepromWriteUPHY30", "Wr Uphy30 Eeprom is full!!!\n",
    "Wr Uphy30 2 Eeprom is full!!!\n", "EepromWriteUPHY30 write data error!!!\n",
    RecordKind::Uphy30Access, false};
constexpr WriterRule kSwDef{"EepromWriteSWDef", "Wr SWdef Eeprom is full!!!\n",
    "Wr SWdef 2 Eeprom is full!!!\n", "EepromWriteSWDef write data error!!!\n",
    RecordKind::SwDefinedAccess, true};
constexpr WriterRule kDashOcp{"EepromWriteDashOcp", "Wr DashOcp Eeprom is full!!!\n",
    "Wr DashOcp 2 Eeprom is full!!!\n", "EepromWriteDashOcp write data error!!!\n",
    RecordKind::DashOcpAccessV2, false};
// clang-format on

// The record to place and the key an earlier record of it is found by.
struct RecordToPlace {
  EncodedRecord record;
  uint32_t address;
  // Part of the key because a replacement must have the same size: a USB record with two data
  // bytes covers exactly the five bytes of the old one, and the records behind it stay intact.
  uint8_t length;  // data length compared by the seek (PLA, USB, DASH OCP)
  bool alwaysAppend;
  bool uphyLineStart;  // 3320 UPHY 2.0: keep off the last two bytes of a 16-byte line
};

uint32_t Place(IoRequest* context, Adapter* adapter, const WriterRule& rule,
               const RecordToPlace& placement) {
  EepromTable& eeprom = context->Eeprom;
  const EepromByteReader read = EepromDeviceReader(context, adapter);
  const uint32_t end = EepromEndOfContent(context, adapter, read);
  // This comes before the search, so full content is refused even when the record could have
  // replaced an earlier one.
  if (ContentFull(end, eeprom.EepromLimit)) {
    Report(context, DBG_INFO, kColorRed, "%s", rule.fullBefore);
    return E_PG_EEPROM_FULL;
  }
  uint32_t at = end;
  if (!placement.alwaysAppend) {
    const uint32_t found =
        EepromSeekGphyUphyAndEndOfOtp(context, adapter, rule.kind, placement.address, nullptr,
                                      placement.length, eeprom.EepromSkipByte, read);
    // A result at or past the end means no earlier record matched, and the new one is appended.
    at = found < end ? found : end;
  }
  // A record that would start at offset 30, in the last two bytes of its line, gets two filler
  // bytes and starts at 32. The fillers count toward the room check below.
  const uint32_t padding = placement.uphyLineStart ? Uphy20PaddingOn3320(at) : 0;
  if (!RecordFits(at, padding + placement.record.size, eeprom.EepromLimit)) {
    Report(context, DBG_INFO, kColorRed, "%s", rule.fullAt);
    return E_PG_EEPROM_FULL;
  }
  // Zero initialization supplies the 0x00 fillers, so only the record is copied in, behind them.
  // Fillers and record then go out in a single write.
  std::array<uint8_t, kMaxUphy20Padding + kMaxRecordBytes> bytes{};
  std::copy(placement.record.View().begin(), placement.record.View().end(),
            bytes.begin() + padding);
  const auto staged = std::span(bytes).first(padding + placement.record.size);
  if (EepromWriteBytes(context, adapter, at, staged) != 0) {
    Report(context, DBG_INFO, kColorRed, "%s", rule.writeError);
    return E_PG_EEPROM_WRITE;
  }
  return 0;
}

uint32_t Write(IoRequest* context, Adapter* adapter, const WriterRule& rule,
               const std::optional<RecordToPlace>& placement) {
  OpTrace trace(context, adapter, rule.name);
  // An empty placement means that the encoder rejected the address or data. The trace object
  // already exists here, so refused calls are traced too.
  if (context->Eeprom.HwSuppEeprom <= 0 || !placement) {
    return kWriterRefused;
  }
  return Place(context, adapter, rule, *placement);
}

// Carries an encoder's refusal on as an empty placement, which Write turns into kWriterRefused. It
// is used for the kinds with variable data length, and none of them needs line padding.
std::optional<RecordToPlace> Counted(const std::optional<EncodedRecord>& record, uint32_t address,
                                     uint8_t length, bool alwaysAppend) {
  if (!record) {
    return std::nullopt;
  }
  return RecordToPlace{*record, address, length, alwaysAppend, false};
}

// A null pointer gives an empty span whatever `length` says, so the encoder never receives a null
// pointer with a nonzero count.
std::span<const uint8_t> DataOf(const uint8_t* data, uint8_t length) {
  return data == nullptr ? std::span<const uint8_t>() : std::span(data, length);
}

}  // namespace

uint32_t EepromWritePLA(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t length,
                        const uint8_t* data) {
  // Every USB mailbox record is a command of its own: a later one never replaces an earlier.
  return Write(context, adapter, kPla,
               Counted(EncodePlaRecord(address, DataOf(data, length)), address, length,
                       address == kUsbMailboxRegister));
}

uint32_t EepromWriteUSB(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t length,
                        const uint8_t* data) {
  return Write(context, adapter, kUsb,
               Counted(EncodeUsbRecord(address, DataOf(data, length)), address, length, false));
}

// The data length is fixed at 2 for the 16-bit value, and the encoded record is used directly,
// without the empty case of the variable-length kinds.
uint32_t EepromWriteGPHY(IoRequest* context, Adapter* adapter, uint16_t address, uint16_t value) {
  return Write(context, adapter, kGphy,
               RecordToPlace{EncodeGphyRecord(address, value), address, 2, false, false});
}

uint32_t EepromWriteUPHY20(IoRequest* context, Adapter* adapter, uint8_t reg, uint8_t value) {
  const bool family3320 = adapter->Family == FAMILY_3320;
  // The EEPROM support test is part of the condition so that a chip without support still falls
  // through to Write and gets kWriterRefused rather than the write error.
  if (family3320 && adapter->IcCode == 3 && context->Eeprom.HwSuppEeprom > 0) {
    OpTrace trace(context, adapter, kUphy20.name);
    Report(context, DBG_INFO, kColorRed, "%s", kUphy20.writeError);  // this chip has no UPHY 2.0
    return E_PG_EEPROM_WRITE;
  }
  // The masked number serves both as the encoded register and as the search key, so the two agree:
  // a `reg` of 0x25 is written as register 5 and replaces an earlier record of register 5.
  const uint8_t number = reg & 0x1F;
  return Write(context, adapter, kUphy20,
               RecordToPlace{EncodeUphy20Record(number, value), number, 1, false, family3320});
}

uint32_t EepromWriteUPHY30(IoRequest* context, Adapter* adapter, uint8_t address, uint16_t value) {
  return Write(context, adapter, kUphy30,
               RecordToPlace{EncodeUphy30Record(address, value), address, 2, false, false});
}

// Appending without a search keeps every earlier record, so two calls for one channel leave two
// records in call order.
uint32_t EepromWriteSWDef(IoRequest* context, Adapter* adapter, uint8_t channel, uint16_t value) {
  return Write(context, adapter, kSwDef,
               RecordToPlace{EncodeSwDefinedRecord(channel, value), channel, 2, true, false});
}

// The address keeps its full 32 bits in the key, unlike the 16-bit PLA and USB addresses.
uint32_t EepromWriteDashOcp(IoRequest* context, Adapter* adapter, uint32_t address, uint8_t length,
                            const uint8_t* data) {
  return Write(context, adapter, kDashOcp,
               Counted(EncodeDashOcpRecord(address, DataOf(data, length)), address, length, false));
}
