/*
 * Writes configuration items from the CFG table into the EEPROM, either the whole table or a
 * single item given as an option. Both ways see that the identification code is in word 0, find
 * the end of the content to judge the room, and pass items to WriteItem. That sends the node ID
 * and the serial number down paths that read them back, and the others to WriteItemRecords. The
 * single-item way also compares the CFG and NIC tables, so the NIC table and EepromImage must
 * reflect the current content beforehand. The EEPROM interface must already be open.
 */
#include "patch/eeprom/eeprom_cfg_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "patch/autoload/cfg_pid_check.h"
#include "patch/autoload/changed_items.h"
#include "patch/autoload/node_id.h"
#include "patch/autoload/record_layout.h"
#include "patch/autoload/record_space.h"
#include "patch/autoload/serial_number.h"
#include "patch/autoload/usb_mailbox.h"
#include "patch/base/command_codes.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/print.h"
#include "patch/base/register_map_table.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/eeprom/eeprom_access.h"
#include "patch/eeprom/eeprom_item_records.h"
#include "patch/eeprom/eeprom_markers.h"
#include "patch/eeprom/eeprom_record_writer.h"
#include "patch/eeprom/eeprom_registers.h"
#include "patch/eeprom/eeprom_seek.h"

namespace {

constexpr size_t kNodeIdBytes = 6;
constexpr uint8_t kGroupAddressBit = 0x01;
constexpr size_t kDescriptorPart = 32;
constexpr size_t kLongDescriptorRoom = 6;  // a split descriptor's second record head

// Prints `label` and the bytes as " %02X" each, then a line end.
void PrintBytes(IoRequest* context, const char* label, std::span<const uint8_t> bytes) {
  char line[kMessageChars] = {};
  size_t used = static_cast<size_t>(std::snprintf(line, sizeof line, "%s", label));
  for (uint8_t b : bytes) {
    // Each byte takes three characters, and the margin of four also keeps the terminator; bytes
    // that do not fit are left out of the line.
    if (used + 4 >= sizeof line) {
      break;
    }
    used += static_cast<size_t>(std::snprintf(line + used, sizeof line - used, " %02X", b));
  }
  Report(context, DBG_INFO, 0, "%s\n", line);
}

// The line printed before an item's records.
void AnnounceItem(IoRequest* context, Adapter* adapter, ItemId id, const ConfigItem& item) {
  switch (id) {
    case ItemId::Vid:
    case ItemId::Pid:
      Report(context, DBG_INFO, 0, " Write VID/PID to EEPROM\n");
      return;
    case ItemId::LanDis:
      Report(context, DBG_INFO, 0, "Write EEPROM_LAN_DIS to EEPROM\n");
      return;
    case ItemId::LinkOk:
      Report(context, DBG_INFO, 0, "Write EEPROM_LINK_OK to EEPROM\n");
      return;
    default:
      break;
  }
  Report(context, DBG_INFO, 0, " Write %s to EEPROM\n", item.Keyword.data());
  if (id != ItemId::SwFeature || item.DataLength == 0) {
    return;
  }
  // The feature bits as the CFG reader built them (the 10/100 family swaps two of them).
  const bool gigabit = adapter->Family != FAMILY_3320;
  // A data byte of 0x04 is DOCKING on a gigabit part but MAC_CLONE on FAMILY_3320, and 0x01 the
  // reverse; 0x02 means the same on both.
  const struct {
    uint8_t bit;
    const char* name;
  } bits[] = {{static_cast<uint8_t>(gigabit ? 0x04 : 0x01), "DOCKING"},
              {0x02, "SELF_POWER"},
              {static_cast<uint8_t>(gigabit ? 0x01 : 0x04), "MAC_CLONE"}};
  for (const auto& b : bits) {
    if ((item.Data[0] & b.bit) != 0) {
      // Console and log file get different indents, hence two calls in place of one Report.
      ConsolePrint(context, DBG_INFO, 0, "  Write %s to EEPROM\n", b.name);
      LogPrint(context, DBG_INFO, context->LogFile, "\tWrite %s to EEPROM\n", b.name);
    }
  }
}

// Walks the content on the device at each call, since the end moves as records are written. A read
// that fails on the way gives no error code here; it is answered like content without an end.
uint32_t EndOfContent(IoRequest* context, Adapter* adapter) {
  return EepromEndOfContent(context, adapter, EepromDeviceReader(context, adapter));
}

// EepromNodeIdVer serves as a byte offset: a value of 2 gives words 1 to 3, which are bytes 2 to
// 7. Each word yields its low byte first. After a failure `id` may be only partly filled.
uint32_t ReadNodeId(IoRequest* context, Adapter* adapter, std::array<uint8_t, 6>& id) {
  const uint16_t first = context->Eeprom.EepromNodeIdVer / 2;
  for (uint16_t w = 0; w < 3; ++w) {
    uint16_t word = 0;
    if (const uint32_t code =
            EepromReadUshort(context, adapter, static_cast<uint16_t>(first + w), word)) {
      return code;
    }
    id[2 * w] = static_cast<uint8_t>(word);
    id[2 * w + 1] = static_cast<uint8_t>(word >> 8);
  }
  return 0;
}

// At most six bytes; a shorter item keeps its own length, so that CheckNodeId can refuse it.
std::span<const uint8_t> NodeIdOf(const ConfigItem& item) {
  return ItemData(item).first(std::min<size_t>(item.DataLength, kNodeIdBytes));
}

// A group address or all zeros cannot be an adapter's own; the 3320BPU takes six zero bytes in
// place of a station address it does not have.
uint32_t CheckNodeId(IoRequest* context, std::span<const uint8_t> cfg) {
  const bool placeholder = context->HwSuppUsbAccess != 0 && cfg.size() == kNodeIdBytes &&
                           std::ranges::all_of(cfg, [](uint8_t b) { return b == 0; });
  // The length is tested first, so IsStationNodeId is asked about six bytes only.
  if (cfg.size() != kNodeIdBytes || (!IsStationNodeId(cfg) && !placeholder)) {
    Report(context, DBG_INFO, kColorRed, "EEPROM CFG NODEID Error!!!\n");
    return E_PG_EEPROM_CONTENT_ERROR;
  }
  return 0;
}

uint32_t WriteNodeIdItem(IoRequest* context, Adapter* adapter, const ConfigItem& item) {
  const std::span<const uint8_t> cfg = NodeIdOf(item);
  PrintBytes(context, " (CFG MAC)", cfg);
  if (const uint32_t code = CheckNodeId(context, cfg)) {
    return code;
  }
  // From the first word on the EEPROM may hold it: the CFG must move on whatever follows.
  std::copy(cfg.begin(), cfg.end(), context->Eeprom.NodeId.begin());
  context->Eeprom.NodeIdWritten = 1;
  if (const uint32_t code = EepromWriteNODEID(context, adapter, kNodeIdBytes, cfg.data())) {
    return code;
  }
  // Read back from the device, not from the copy kept above. CheckNodeId has let only six bytes
  // through, so the comparison covers the whole node ID; a failed read ends in the same content
  // error as a wrong byte.
  std::array<uint8_t, 6> nic{};
  const uint32_t read = ReadNodeId(context, adapter, nic);
  if (read != 0 || !std::equal(cfg.begin(), cfg.end(), nic.begin()) ||
      (nic[0] & kGroupAddressBit) != 0) {
    Report(context, DBG_INFO, kColorRed, "Check NODEID to EEPROM error!!!\n");
    return E_PG_EEPROM_CONTENT_ERROR;
  }
  PrintBytes(context, " (NIC MAC)", nic);
  return 0;
}

// The USB record of the serial number, built and checked against the item before it is
// written.
uint32_t WriteSerialRecord(IoRequest* context, Adapter* adapter, uint16_t address,
                           std::span<const uint8_t> sn) {
  const std::optional<EncodedRecord> record = EncodeUsbRecord(address, sn);
  // The three bytes taken off are the record head: a 12-byte serial number should give a record of
  // 15. A record that could not be built counts as having no data.
  const size_t staged = record ? record->size - 3u : 0u;
  if (staged != sn.size()) {
    Report(context, DBG_INFO, kColorRed, "USB Cmd Error!!!\n");
    return kWriterRefused;
  }
  if (!std::equal(sn.begin(), sn.end(), record->bytes.begin() + 3)) {
    Report(context, DBG_INFO, kColorRed, "USB Copy Error!!!\n");
    PrintBytes(context, "", record->View());
    return kWriterRefused;
  }
  // The record built above serves the checks only; the writer gets the address and the plain
  // serial number.
  return EepromWriteUSB(context, adapter, address, static_cast<uint8_t>(sn.size()), sn.data());
}

uint32_t CheckSerialNumber(IoRequest* context, std::span<const uint8_t> sn) {
  if (!SerialNumberDataGood(context->HwSuppSnVer, sn)) {
    Report(context, DBG_INFO, kColorRed, "EEPROM CFG SN Error!!!\n");
    return E_PG_EEPROM_CONTENT_ERROR;
  }
  return 0;
}

uint32_t WriteSerialNumberItem(IoRequest* context, Adapter* adapter, const ConfigItem& item) {
  const std::span<const uint8_t> sn = ItemData(item);
  PrintBytes(context, " (CFG SN)", sn);
  if (const uint32_t code = CheckSerialNumber(context, sn)) {
    return code;
  }
  const uint16_t address = context->RegMap[REGMAP_SERIAL_NUMBER];
  if (const uint32_t result = WriteSerialRecord(context, adapter, address, sn)) {
    return result;
  }
  // Up to version 1 SerialNumberLen decides how much is searched for and read back; later versions
  // use the item's own length.
  const uint8_t length = context->HwSuppSnVer <= 1 ? context->SerialNumberLen : item.DataLength;
  const EepromByteReader read = EepromDeviceReader(context, adapter);
  const uint32_t end = EepromEndOfContent(context, adapter, read);
  // The end was taken after the write, so the new record should lie before it; a match at or past
  // the end means that no such record was found.
  const uint32_t at =
      EepromSeekGphyUphyAndEndOfOtp(context, adapter, RecordKind::UsbAccess, address, nullptr,
                                    length, context->Eeprom.EepromSkipByte, read);
  Report(context, DBG_TRACE, 0, "lastEndByte = %x, lastMatchByte = %x\n", end, at);
  if (at >= end) {
    Report(context, DBG_INFO, kColorRed, "Check NIC EEPROM SN error!!!\n");
    return E_PG_EEPROM_CONTENT_ERROR;
  }
  std::array<uint8_t, kMaxRecordData> nic{};
  for (size_t i = 0; i < length && i < nic.size(); ++i) {
    // The data starts three bytes after the match: a record at 8 with 12 data bytes is read from
    // 11 to 22.
    if (EepromRead(context, adapter, static_cast<uint16_t>(at + 3 + i), nic[i]) != 0) {
      Report(context, DBG_INFO, kColorRed, "Check SN to EEPROM error!!!\n");
      return E_PG_EEPROM_CONTENT_ERROR;
    }
  }
  const std::span<const uint8_t> written =
      std::span(nic).first(std::min<size_t>(length, nic.size()));
  // Sizes come first: SerialNumberLen may differ from the item's length, and std::equal takes the
  // second range to be as long as the first.
  if (written.size() != sn.size() || !std::equal(sn.begin(), sn.end(), written.begin())) {
    Report(context, DBG_INFO, kColorRed, "Check SN to EEPROM error!!!\n");
    return E_PG_EEPROM_CONTENT_ERROR;
  }
  PrintBytes(context, " (NIC SN)", written);
  return 0;
}

// A descriptor split over two records needs room for both heads.
uint32_t CheckDescriptorRoom(IoRequest* context, Adapter* adapter, ItemId id,
                             const ConfigItem& item) {
  if (item.DataLength <= kDescriptorPart) {
    return 0;
  }
  const uint32_t end = EndOfContent(context, adapter);
  const uint32_t limit = context->Eeprom.EepromLimit;
  // `end > limit` comes first because the unsigned difference would wrap. A 40-byte descriptor
  // needs 46 free bytes, its data and two heads of three: with a limit of 250 an end of 204 still
  // passes, 205 does not.
  if (end > limit || limit - end < item.DataLength + kLongDescriptorRoom) {
    Report(context, DBG_INFO, kColorRed, " Write %s to EEPROM failed! Not enough EEPROM space.\n",
           id == ItemId::Manufacture ? "MANUFACTURE" : "PRODUCT");
    return E_PG_EEPROM_FULL;
  }
  return 0;
}

uint32_t WriteItem(IoRequest* context, Adapter* adapter, ItemId id, const ConfigItem& item) {
  // Items without a record form count as done, and nothing is announced for them.
  if (ItemRecordRowOf(id).form == ItemRecordForm::kNone) {
    return 0;
  }
  AnnounceItem(context, adapter, id, item);
  switch (id) {
    case ItemId::NodeId:
      return WriteNodeIdItem(context, adapter, item);
    case ItemId::Sn:
      return WriteSerialNumberItem(context, adapter, item);
    case ItemId::Manufacture:
    case ItemId::Product:
      if (const uint32_t result = CheckDescriptorRoom(context, adapter, id, item)) {
        return result;
      }
      break;
    default:
      break;
  }
  return WriteItemRecords(context, adapter, id, item);
}

// `failure` replaces the access code, since the callers report this differently:
// E_PG_EEPROM_CONFIG for the whole table, kWriterRefused for a single item.
uint32_t WriteIdCode(IoRequest* context, Adapter* adapter, uint32_t failure) {
  if (EepromWriteUshort(context, adapter, 0, kEepromIdCode) != 0) {
    Report(context, DBG_INFO, kColorRed, "Write EEPROM ID Code data error!!!\n");
    return failure;
  }
  return 0;
}

// Looks at the copy in memory, not at the device, so EepromImage has to be filled before.
bool ImageHoldsIdCode(const IoRequest& context) {
  return EepromIdCodePresent(context.Eeprom.EepromImage);
}

// A four-character hexadecimal option text as a 16-bit value.
std::optional<uint16_t> HexText(const std::array<char, 5>& text) {
  // Digits are gathered from the left up to the terminator: "3A7E" goes 0x3, 0x3A, 0x3A7, 0x3A7E.
  // Shorter text is accepted, "1F" being 0x001F, while an empty one or a character that is no
  // hexadecimal digit gives no value.
  uint32_t value = 0;
  size_t digits = 0;
  for (char c : text) {
    if (c == '\0') {
      break;
    }
    const int v = (c >= '0' && c <= '9')   ? c - '0'
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                           : -1;
    if (v < 0) {
      return std::nullopt;
    }
    value = value * 16 + static_cast<uint32_t>(v);
    ++digits;
  }
  if (digits == 0) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

// Puts the option's value into the CFG item. 0, or 255 for a refused value.
uint32_t TakeOptionValue(IoRequest* context, ItemId id, ConfigItem& item) {
  if (id == ItemId::NodeId) {
    KeepItem(item, context->Values.NodeId);
    return 0;
  }
  // Any item other than Vid and Pid takes the bcdDevice text here, so the caller must pass one of
  // the four option items.
  const std::array<char, 5>& text = id == ItemId::Vid   ? context->Values.VidText
                                    : id == ItemId::Pid ? context->Values.PidText
                                                        : context->Values.BcdText;
  const std::optional<uint16_t> value = HexText(text);
  if (!value) {
    return kWriterRefused;
  }
  if (id == ItemId::Pid && !CheckCFGPID(*context, *value)) {
    Report(context, DBG_INFO, kColorRed, "Invalid PID!!!\n");
    return kWriterRefused;
  }
  // With UsbIdViaMailbox set the item holds a mailbox record instead of the plain word, and this
  // form is also what is later compared and written.
  if (context->UsbIdViaMailbox == 0) {
    KeepItemWord(item, *value);
    return 0;
  }
  const MailboxRecord record = id == ItemId::Vid   ? MailboxVid(*value)
                               : id == ItemId::Pid ? MailboxPid(*value)
                                                   : MailboxBcd(*value);
  KeepItem(item, record);
  return 0;
}

const char* SameText(ItemId id) {
  switch (id) {
    case ItemId::NodeId:
      return " Same NODEID exist!!!\n";
    case ItemId::BcdDevice:
      return " Same BCD_DEVICE exist!!!\n";
    default:
      return " Same VID/PID exist!!!\n";
  }
}

}  // namespace

uint32_t WriteCfgToEeprom(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "WriteCfgToEeprom");
  Report(context, DBG_INFO, 0, "---Write Cfg file to EEPROM---\n");
  // Tested before the first write, so a run for another target leaves the EEPROM untouched.
  if ((context->PgTarget & PG_TARGET_EEPROM) == 0) {
    Report(context, DBG_INFO, kColorRed, "Write CFG to EEPROM Failed - Test PG mode Fail!!!\n");
    return E_PG_NOT_SUPPORT_MODE;
  }
  if (const uint32_t result = WriteIdCode(context, adapter, E_PG_EEPROM_CONFIG)) {
    return result;
  }
  if (ContentFull(EndOfContent(context, adapter), context->Eeprom.EepromLimit)) {
    Report(context, DBG_INFO, kColorRed, "WrCFG Eeprom is full!!!\n");
    return E_PG_EEPROM_FULL;
  }
  const ItemTable cfg = EepromCfgItems(context->Eeprom);
  for (size_t i = 0; i < cfg.items.size(); ++i) {
    // Items and rows run in parallel: row i names the item at index i.
    const ConfigItem& item = cfg.items[i];
    if (item.Valid == 0) {
      continue;
    }
    // The first failure ends the run; items written before it are not taken back.
    if (const uint32_t result = WriteItem(context, adapter, cfg.rows[i].id, item)) {
      return result;
    }
  }
  return 0;
}

// Uses the writer's own check functions, so both refuse the same values with the same message.
// Without an adapter argument it works on the tables in memory alone.
uint32_t CheckCfgForEeprom(IoRequest* context) {
  const ItemTable cfg = EepromCfgItems(context->Eeprom);
  for (size_t i = 0; i < cfg.items.size(); ++i) {
    const ConfigItem& item = cfg.items[i];
    if (item.Valid == 0) {
      continue;
    }
    uint32_t code = 0;
    if (cfg.rows[i].id == ItemId::NodeId) {
      code = CheckNodeId(context, NodeIdOf(item));
    } else if (cfg.rows[i].id == ItemId::Sn) {
      code = CheckSerialNumber(context, ItemData(item));
    }
    if (code != 0) {
      return code;
    }
  }
  return 0;
}

uint32_t WriteOtpData2Eeprom(IoRequest* context, Adapter* adapter, ItemId id) {
  OpTrace trace(context, adapter, "WriteOtpData2Eeprom");
  if (!ImageHoldsIdCode(*context)) {
    if (WriteIdCode(context, adapter, kWriterRefused) != 0) {
      return kWriterRefused;
    }
  }
  const ItemTable cfg = EepromCfgItems(context->Eeprom);
  ConfigItem* item = FindItem(cfg, id);
  if (item == nullptr) {
    return kWriterRefused;
  }
  // The value must be in the CFG item before CountChangedItems compares the two tables; `Changed`
  // is read only after that.
  if (const uint32_t result = TakeOptionValue(context, id, *item)) {
    return result;
  }
  // Room is tested before sameness: a full EEPROM is reported even if it already holds the value.
  if (ContentFull(EndOfContent(context, adapter), context->Eeprom.EepromLimit)) {
    Report(context, DBG_INFO, kColorRed, "WrOtp Eeprom is full!!!\n");
    return E_PG_EEPROM_FULL;
  }
  CountChangedItems(context, cfg, EepromNicItems(context->Eeprom));
  const bool forced =
      id == ItemId::NodeId && (context->Eeprom.CopyNodeId != 0 || context->HwSuppUsbAccess != 0);
  if (item->Changed == 0 && !forced) {
    Report(context, DBG_INFO, 0, "%s", SameText(id));
    return 0;
  }
  return WriteItem(context, adapter, id, *item);
}
