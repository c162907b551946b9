/*
 * Turns the changed items of the eFuse CFG table into autoload records appended to the main area,
 * and predicts the size and refusals of such a run beforehand. WriteCfgToEfuse walks the table in
 * order and hands each changed item to WriteItem, which tries two record tables and then the
 * item's own rule. EstimateEfuseBytes and CheckCfgForEfuse share WalkChangedItems, which advances
 * an estimated position by ItemBytes. A record's size or condition therefore lives in both the
 * write and the estimate, and a change to one needs the other. Both item tables in context->Efuse
 * must be filled first, because HeldLeadingBytes compares them.
 */
#include "patch/efuse/efuse_cfg_writer.h"

#include <algorithm>
#include <span>

#include "patch/autoload/node_id.h"
#include "patch/autoload/record_kind.h"
#include "patch/autoload/serial_number.h"
#include "patch/autoload/usb_mailbox.h"
#include "patch/base/command_codes.h"
#include "patch/base/efuse_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/node_id_registers.h"
#include "patch/device/op_trace.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_patch_table.h"
#include "patch/efuse/efuse_record_write.h"
#include "patch/efuse/efuse_seek.h"
#include "patch/efuse/efuse_writers.h"

namespace {

// The longest string that goes out as one record; a longer one is split here, so 40 bytes become
// 32 and 8.
constexpr uint32_t kStringRecordBytes = 32;

// What one item's write needs. The item is held by reference, so a Writer must not outlive the
// table it came from.
struct Writer {
  IoRequest* context;
  Adapter* adapter;
  const ConfigItem& item;
  // An item counts as on when its first byte is nonzero; an empty item counts as off, and later
  // bytes have no say.
  bool on() const { return item.DataLength > 0 && item.Data[0] != 0; }
  std::span<const uint8_t> data() const { return ItemData(item); }
};

// The length is passed on as one byte, so a stretch must stay within 255 bytes; a longer one would
// be cut to its low eight bits.
uint32_t Pla(const Writer& w, uint16_t address, std::span<const uint8_t> data) {
  return EfuseWritePLA(w.context, w.adapter, address, static_cast<uint8_t>(data.size()),
                       data.data(), EFUSE_MAIN_AREA);
}

uint32_t Usb(const Writer& w, uint16_t address, std::span<const uint8_t> data) {
  return EfuseWriteUSB(w.context, w.adapter, address, static_cast<uint8_t>(data.size()),
                       data.data(), EFUSE_MAIN_AREA);
}

// The span points at the parameter itself, which lives until Pla has returned.
uint32_t PlaByte(const Writer& w, uint16_t address, uint8_t value) {
  return Pla(w, address, std::span(&value, 1));
}

uint32_t UsbByte(const Writer& w, uint16_t address, uint8_t value) {
  return Usb(w, address, std::span(&value, 1));
}

void Say(const Writer& w, const char* text) {
  Report(w.context, DBG_INFO, 0, "%s", text);
}

// Hands the code back so that a caller can report and leave in one return statement.
uint32_t Fail(const Writer& w, const char* text, uint32_t code) {
  Report(w.context, DBG_INFO, kColorRed, "%s", text);
  return code;
}

// Items that are one or two one-byte records with a value for on and one for off.
struct SwitchRecord {
  // An item listed here is handled before WriteSpecial is reached, so a case for it there would
  // have no effect.
  ItemId id;
  const char* text;
  RecordKind kind;
  uint16_t address;
  uint8_t on;
  uint8_t off;
  // Zero marks a single-record item, so address 0 cannot be used as a second record's target.
  uint16_t secondAddress;  // 0: none
  uint8_t secondOn;
  uint8_t secondOff;
};

// clang-format off
constexpr SwitchRecord kSwitchRecords[] = {
    {ItemId::LpmBeslEn, " Write LPM_BESL_EN to EFuse\n", RecordKind::UsbAccess, 0xD420, 0xF0, 0xD0, 0xC0BC, 0x06, 0x02},
    {ItemId::EepromEn, " Write EEPROM_EN to EFuse\n", RecordKind::PlaAccess, 0xE83C, 0x17, 0x07, 0, 0, 0},
    {ItemId::BosDescSuperspeed, " Write BOS_DESC_SUPERSPEED to EFuse\n", RecordKind::UsbAccess, 0xC0B6, 0x16, 0x0C, 0xC0B8, 0x02, 0x01},
    {ItemId::EcmFlowCtrl, " Write ECM_FLOW_CTRL to EFuse\n", RecordKind::UsbAccess, 0xCFEE, 0x04, 0x00, 0, 0, 0},
    {ItemId::LpmEn, " Write LPM_EN to EFuse\n", RecordKind::UsbAccess, 0xC04A, 0x10, 0x00, 0, 0, 0},
    {ItemId::DisableU2SusPhy, " Write DISABLE_U2SUSPHY to EFuse\n", RecordKind::UsbAccess, 0xB41E, 0x02, 0x03, 0, 0, 0},
    {ItemId::MdiSwap, " Write MDISWAP to EFuse\n", RecordKind::UsbAccess, 0xD842, 0x20, 0x00, 0, 0, 0},
};

// Items that are one PHY register value.
struct PhyRecord {
  // The value is the item's data taken as one word by ItemWord, so each of these costs a fixed
  // five bytes in ItemBytes.
  ItemId id;
  const char* text;
  uint16_t address;
};
constexpr PhyRecord kPhyRecords[] = {
    {ItemId::GphyFlowCtrl, " Write GPHY_FLOW_CTRL to EFuse\n", 0xA408},
    {ItemId::GphyGbcr, " Write GPHY_GBCR to EFuse\n", 0xA412},
    {ItemId::CTapShort, " Write CTAPSHORT to EFuse\n", 0xA432},
};
// clang-format on

uint32_t WriteSwitch(const Writer& w, const SwitchRecord& r) {
  Say(w, r.text);
  // One kind serves both records of an item, so a pair cannot mix PLA and USB addresses.
  const auto write = r.kind == RecordKind::PlaAccess ? PlaByte : UsbByte;
  // The second record is tried after the first has succeeded. LPM_BESL_EN switched on burns 0xF0
  // at 0xD420 and then 0x06 at 0xC0BC; if the first fails, 0xC0BC is left alone.
  if (const uint32_t code = write(w, r.address, w.on() ? r.on : r.off)) {
    return code;
  }
  return r.secondAddress == 0 ? 0 : write(w, r.secondAddress, w.on() ? r.secondOn : r.secondOff);
}

// The console gets a space after each byte and the log file gets none: 02 4B 56 on the one is
// 024B56 in the other. That is why the two prints are separate calls and not one Report.
void ShowBytes(const IoRequest* context, const char* label, std::span<const uint8_t> bytes) {
  ConsolePrint(context, DBG_INFO, 0, "%s", label);
  LogPrint(context, DBG_INFO, context->LogFile, "%s", label);
  for (const uint8_t byte : bytes) {
    ConsolePrint(context, DBG_INFO, 0, "%2.2X ", byte);
    LogPrint(context, DBG_INFO, context->LogFile, "%2.2X", byte);
  }
  Report(context, DBG_INFO, 0, "\n");
}

// Where a partly held value continues, with the messages for a record that cannot be found and for
// one whose bytes cannot be read or do not match.
struct HeldStretch {
  RecordKind kind;
  uint16_t address;
  const char* notFound;
  const char* differs;
};

// After a node-ID or serial-number write: the record must be there with the bytes written.
uint32_t CheckWritten(const Writer& w, const HeldStretch& s, std::span<const uint8_t> written,
                      std::span<uint8_t> readBack) {
  IoRequest* c = w.context;
  // The end is taken after the write, so it already lies behind the new record.
  const uint32_t end = EfuseAreaEnd(c, w.adapter, EFUSE_MAIN_AREA);
  const uint16_t match = EfuseSeekGphyUphyAndEndOfOtp(c, w.adapter, s.kind, s.address, nullptr,
                                                      static_cast<uint8_t>(written.size()), false,
                                                      c->Efuse.EfuseSkipByte);
  Report(c, DBG_INFO, 0, "lastEndByte = %x, lastMatchByte = %x \n", end, match);
  // A position at or past the end of the area means the seek found no record with this kind,
  // address and length.
  if (match >= end) {
    return Fail(w, s.notFound, E_PG_EFUSE_CONTENT_ERROR);
  }
  for (size_t i = 0; i < written.size(); ++i) {
    // The data starts three bytes into the record, behind its header, hence match + 3. A failed
    // read clears that byte and stops, so the caller's later dump shows zeros from there on.
    if (EFuseRead(c, w.adapter, static_cast<uint16_t>(match + 3 + i), readBack[i]) != 0) {
      readBack[i] = 0;
      return Fail(w, s.differs, E_PG_EFUSE_CONTENT_ERROR);
    }
  }
  if (!std::ranges::equal(written, readBack.first(written.size()))) {
    return Fail(w, s.differs, E_PG_EFUSE_CONTENT_ERROR);
  }
  return 0;
}

// Writes `bytes` from `start` on with the record check, then checks what landed.
uint32_t WriteHeldStretch(const Writer& w, const HeldStretch& s, std::span<const uint8_t> bytes,
                          uint32_t start, std::array<uint8_t, kItemDataBytes>& readBack) {
  // `start` must be below the size of `bytes`, which the callers' checks ensure; otherwise there
  // would be nothing to write. readBack is filled from index 0 with the rest, not from `start`, so
  // callers have to shift their index when they print it.
  IoRequest* c = w.context;
  const auto rest = bytes.subspan(start);
  c->Efuse.EfuseRecordCheck = 1;
  uint32_t result =
      s.kind == RecordKind::PlaAccess ? Pla(w, s.address, rest) : Usb(w, s.address, rest);
  // Cleared before the result is looked at, so a failed write does not leave the record check on
  // for the items that follow.
  c->Efuse.EfuseRecordCheck = 0;
  if (result == 0) {
    result = CheckWritten(w, s, rest, std::span(readBack).first(rest.size()));
  }
  Report(c, DBG_INFO, 0, "Index = %x, StartIndex = %x \n", static_cast<unsigned>(rest.size()),
         start);
  return result;
}

// May return fewer than six bytes when the item is short; CheckNodeId refuses that case before the
// bytes are used.
std::span<const uint8_t> NodeIdOf(const ConfigItem& item) {
  return ItemData(item).first(std::min<size_t>(6, ItemData(item).size()));
}

// A group address or all zeros cannot be an adapter's own; a node ID the eFuse holds whole is
// not written.
uint32_t CheckNodeId(IoRequest* context, std::span<const uint8_t> mac) {
  // The size is tested first, so IsStationNodeId gets at least six bytes.
  if (mac.size() < 6 || !IsStationNodeId(mac)) {
    Report(context, DBG_INFO, kColorRed, "Efuse CFG NODEID Error!!!\n");
    return E_PG_EFUSE_CONTENT_ERROR;
  }
  // With six of six bytes held there is nothing left to append, so this is an error and not a
  // silent success.
  const uint32_t held = HeldLeadingBytes(*context, ItemId::NodeId, 6);
  if (held > 5) {
    Report(context, DBG_INFO, kColorRed, "Count Efuse CFG NODEID Error!!! StartIndex = %x\n", held);
    return E_PG_EFUSE_CONTENT_ERROR;
  }
  return 0;
}

// Burns the tail of the node ID behind the bytes already held. With 02 4B 56 in the eFuse and 02
// 4B 56 00 00 10 in the CFG, three bytes are held, so 00 00 10 goes to kNodeIdRegister + 3.
// CheckNodeId must pass first, as it guarantees a full six bytes and at least one to write.
uint32_t WriteNodeId(const Writer& w) {
  Say(w, " Write NODEID to EFuse\n");
  const auto mac = NodeIdOf(w.item);
  ShowBytes(w.context, "(CFG MAC) ", mac);
  if (const uint32_t code = CheckNodeId(w.context, mac)) {
    return code;
  }
  const uint32_t held = HeldLeadingBytes(*w.context, ItemId::NodeId, 6);
  // From the first burn on the eFuse may hold it: the CFG must move on whatever follows.
  std::copy(mac.begin(), mac.end(), w.context->Efuse.NodeId.begin());
  w.context->Efuse.NodeIdWritten = 1;
  const HeldStretch stretch{RecordKind::PlaAccess, static_cast<uint16_t>(kNodeIdRegister + held),
                            "Check NIC Efuse NODEID Error!!!\n",
                            "Check Efuse CFG NODEID Error!!!\n"};
  std::array<uint8_t, kItemDataBytes> readBack{};
  const uint32_t result = WriteHeldStretch(w, stretch, mac, held, readBack);
  // Shows the bytes read back for the new record, not the whole node ID. They stay zero when the
  // write fails before the check.
  ShowBytes(w.context, "(NIC MAC) ", std::span(readBack).first(6 - held));
  return result;
}

// Below version 2 the serial number is taken as twelve bytes whatever length the item states; from
// version 2 on the item's length counts. Either way it stays within the data array.
std::span<const uint8_t> SerialNumberOf(const IoRequest& context, const ConfigItem& item) {
  const size_t n = context.HwSuppSnVer < 2 ? 12 : item.DataLength;
  return std::span(item.Data).first(std::min<size_t>(n, kItemDataBytes));
}

// Version 2 compares at most nine leading bytes and the other versions twelve. ItemBytes uses the
// same limits, and the two must agree or the estimate would assume a different tail from the one
// burnt.
uint32_t SerialNumberHeld(IoRequest& context) {
  return HeldLeadingBytes(context, ItemId::Sn, context.HwSuppSnVer == 2 ? 9 : 12);
}

uint32_t CheckSerialNumber(IoRequest* context, std::span<const uint8_t> sn) {
  if (!SerialNumberDataGood(context->HwSuppSnVer, sn)) {
    Report(context, DBG_INFO, kColorRed, "Efuse CFG SN Error!!!\n");
    return E_PG_EFUSE_CONTENT_ERROR;
  }
  const uint32_t held = SerialNumberHeld(*context);
  // Reaching the full length means no byte is missing. Past this point held is below sn.size(), so
  // WriteSerialNumber has a tail that is not empty.
  if (held >= sn.size()) {
    Report(context, DBG_INFO, kColorRed, "Count Efuse CFG SN Error!!! StartIndex = %x\n", held);
    return E_PG_EFUSE_CONTENT_ERROR;
  }
  return 0;
}

// Works like WriteNodeId but through USB records: the check, then the tail from RegMap[5] + held,
// then the read-back.
uint32_t WriteSerialNumber(const Writer& w) {
  IoRequest* c = w.context;
  Say(w, " Write SN to EFuse\n");
  const auto sn = SerialNumberOf(*c, w.item);
  Report(c, DBG_INFO, 0, " (CFG SN)");
  for (const uint8_t byte : sn) {
    Report(c, DBG_INFO, 0, " %2.2X", byte);
  }
  Report(c, DBG_INFO, 0, "\n");
  if (const uint32_t code = CheckSerialNumber(c, sn)) {
    return code;
  }
  const uint32_t held = SerialNumberHeld(*c);
  const HeldStretch stretch{RecordKind::UsbAccess, static_cast<uint16_t>(c->RegMap[5] + held),
                            "Check NIC Efuse SN Error!!!\n", "Check Efuse CFG SN Error!!!\n"};
  std::array<uint8_t, kItemDataBytes> readBack{};
  const uint32_t result = WriteHeldStretch(w, stretch, sn, held, readBack);
  Report(c, DBG_INFO, 0, " (NIC SN)");
  for (size_t i = held; i < sn.size(); ++i) {
    // readBack starts at the first burnt byte, so the index is shifted by held: with four bytes
    // held, byte 4 of the number is readBack[0].
    Report(c, DBG_INFO, 0, " %2.2X", readBack[i - held]);
  }
  Report(c, DBG_INFO, 0, "\n");
  return result;
}

// Whether both records of a long string of `length` bytes fit from `end` on.
bool StringFits(const IoRequest& context, uint32_t end, size_t size) {
  const auto length = static_cast<uint32_t>(size);
  // Two records cost two three-byte headers on top of the data, so 40 bytes need 46.
  uint32_t needed = length + 6;
  if (context.IcCode == 3) {
    // Chip code 3 needs more, depending on where the string starts and on whether its second
    // record is even in length. Forty bytes need 40 + 9 + 3 = 52 from an odd position and 54 from
    // an even one. The subtraction expects more than 32 bytes, which both callers test beforehand.
    needed = length + 9 + (end % 2 == 0 ? 2 : 0) + ((length - kStringRecordBytes) % 2 == 0 ? 3 : 0);
  }
  const uint32_t limit = context.Efuse.EfuseAutoloadEnd;
  // The first comparison guards the second: with end past the limit, the unsigned subtraction
  // would wrap to a huge amount of room.
  return end <= limit && limit - end >= needed;
}

uint32_t WriteString(const Writer& w, uint16_t reg, const char* text, const char* full) {
  IoRequest* c = w.context;
  Say(w, text);
  const auto bytes = w.data();
  if (bytes.size() <= kStringRecordBytes) {
    return Usb(w, reg, bytes);
  }
  // Room for both records is checked before the first is burnt, since a burnt first half could not
  // be taken back. Strings of one record skip this test.
  if (!StringFits(*c, EfuseAreaEnd(c, w.adapter, EFUSE_MAIN_AREA), bytes.size())) {
    return Fail(w, full, E_PG_EFUSE_FULL);
  }
  if (const uint32_t code = Usb(w, reg, bytes.first(kStringRecordBytes))) {
    return code;
  }
  return Usb(w, static_cast<uint16_t>(reg + kStringRecordBytes), bytes.subspan(kStringRecordBytes));
}

uint32_t WriteNoRemoteWakeup(const Writer& w) {
  uint8_t on = 0;
  uint8_t off = 0;
  // The on and off values differ by family, and a family without a case is skipped with success,
  // so the remaining items are still written.
  switch (w.adapter->Family) {
    case FAMILY_3360:
      on = 0x09, off = 0x08;
      break;
    case FAMILY_3330:
      on = 0x09, off = 0x00;
      break;
    case FAMILY_3320:
      on = 0x01, off = 0x00;
      break;
    default:
      Say(w, " Skip write NO_REMOTE_WAKEUP to EFuse\n");
      return 0;
  }
  Say(w, " Write NO_REMOTE_WAKEUP to EFuse\n");
  return UsbByte(w, w.context->RegMap[6], w.on() ? on : off);
}

uint32_t WriteUsbId(const Writer& w, uint32_t regMapIndex, const char* text) {
  Say(w, text);
  // In mailbox mode the item's whole data goes to the mailbox register and regMapIndex plays no
  // part. Otherwise at most two bytes go to the register that RegMap gives for the ID.
  if (w.context->UsbIdViaMailbox != 0) {
    return Pla(w, kUsbMailboxRegister, w.data());
  }
  return Usb(w, w.context->RegMap[regMapIndex],
             w.data().first(std::min<size_t>(2, w.data().size())));
}

uint32_t WriteSwFeature(const Writer& w) {
  IoRequest* c = w.context;
  Say(w, " Write SW_FEATURE to EFuse\n");
  const uint32_t family = static_cast<uint32_t>(w.adapter->Family);
  // Family 3360 burns nothing for this item, though the announcement above has already been
  // logged.
  if (family == FAMILY_3360) {
    return 0;
  }
  const bool gigabit = family == FAMILY_3330;
  const uint8_t bits = w.item.Data[0];
  struct Feature {
    uint8_t bit;
    const char* name;
  };
  // Family 3330 has the first and third bits swapped: 0x01 is reported as DOCKING elsewhere but as
  // MAC_CLONE there. The table serves the messages alone, and the byte is burnt as the item holds
  // it.
  const Feature features[] = {{static_cast<uint8_t>(gigabit ? 0x04 : 0x01), "DOCKING"},
                              {0x02, "SELF_POWER"},
                              {static_cast<uint8_t>(gigabit ? 0x01 : 0x04), "MAC_CLONE"}};
  for (const Feature& f : features) {
    if ((bits & f.bit) != 0) {
      ConsolePrint(c, DBG_INFO, 0, "  Write %s to EFuse\n", f.name);
      LogPrint(c, DBG_INFO, c->LogFile, "\tWrite %s to EFuse\n", f.name);
    }
  }
  return UsbByte(w, family == FAMILY_3320 ? 0xC2E5 : 0xCFDB, bits);
}

// Items with rules of their own; 0 when `w`'s item is none of them, with `handled` clear.
uint32_t WriteSpecial(const Writer& w, ItemId id, bool& handled) {
  IoRequest* c = w.context;
  // The LAN configuration version decides which of the LAN and flash items apply. An item that
  // does not apply returns 0, so it does not end the run.
  const uint8_t lanVer = c->HwSuppLanCfgVer;
  handled = true;
  switch (id) {
    case ItemId::NodeId:
      return WriteNodeId(w);
    case ItemId::Vid:
      return WriteUsbId(w, 0, " Write VID/PID to EFuse\n");
    case ItemId::Pid:
      return WriteUsbId(w, 1, " Write VID/PID to EFuse\n");
    case ItemId::BcdDevice:
      return WriteUsbId(w, 2, " Write BCD_DEVICE to EFuse\n");
    case ItemId::LedSelCfg:
      Say(w, " Write LED_SEL_CFG to EFuse\n");
      return Pla(w, c->HwSuppOtpVer > 1 ? 0xDD8A : 0xDD90, w.data());
    case ItemId::NoRemoteWakeup:
      return WriteNoRemoteWakeup(w);
    case ItemId::Manufacture:
      return WriteString(w, c->RegMap[4], " Write MANUFACTURE to EFuse\n",
                         "Write MANUFACTURE to EFuse failed! EFuse is Full.\n");
    case ItemId::Product:
      return WriteString(w, c->RegMap[3], " Write PRODUCT to EFuse\n",
                         "Write PRODUCT to EFuse failed! EFuse is Full.\n");
    case ItemId::GpioPatch:
      Say(w, " Write GPIO_PATCH to EFuse\n");
      return Pla(w, kUsbMailboxRegister, w.data());
    case ItemId::LanDis:
      if (lanVer != 1 && lanVer != 3) {
        return 0;
      }
      Say(w, "Write LAN_DIS to EFuse\n");
      return UsbByte(w, 0xD802, 0x01);
    case ItemId::LanDisEepType:
      if (lanVer != 2) {
        return 0;
      }
      Say(w, " Write LAN_DIS_EEP_TYPE to EFuse\n");
      return PlaByte(w, 0xDC26, w.item.Data[0]);
    case ItemId::LinkOk:
      if (lanVer < 1 || lanVer > 3) {
        Say(w, "Skip writing LINK_OK to EFuse\n");
        return 0;
      }
      Say(w, "Write LINK_OK to EFuse\n");
      return PlaByte(w, 0xE85B, 0x02);
    // This case and SPI_FLASH_LAN_WAKE_EN below target the same register, 0xE822. Their version
    // conditions exclude each other, so one run burns at most one of the two.
    case ItemId::SpiFlashEn:
      if (lanVer > 1) {
        return 0;
      }
      Say(w, " Write SPI_FLASH_EN to EFuse\n");
      return PlaByte(w, 0xE822, w.on() ? 0x0A : 0x02);
    case ItemId::SpiFlashLanWakeEn:
      if (lanVer != 2 && lanVer != 3) {
        return 0;
      }
      Say(w, " Write SPI_FLASH_LAN_WAKE_EN to EFuse\n");
      return PlaByte(w, 0xE822, w.item.Data[0]);
    case ItemId::Sn:
      return WriteSerialNumber(w);
    case ItemId::SwFeature:
      return WriteSwFeature(w);
    // Lands three bytes into the serial-number register block, from RegMap[5] + 3 on, and takes at
    // most three bytes.
    case ItemId::BcdToSnNum:
      if (c->HwSuppSnVer < 3) {
        return 0;
      }
      Say(w, " Write BCD_TO_SN_NUM to EFuse\n");
      return Usb(w, static_cast<uint16_t>(c->RegMap[5] + 3),
                 w.data().first(std::min<size_t>(3, w.data().size())));
    case ItemId::AppleLightning:
      Say(w, " Write APPLE_LIGHTNING to EFuse\n");
      // The off value depends on the feature version: 100 below version 2 and 90 from there on.
      return UsbByte(w, 0xCFDE, w.on() ? 0x31 : (c->HwSuppFeatureVer < 2 ? 100 : 90));
    case ItemId::MacAsSn:
      Say(w, " Write MAC_AS_SN to EFuse\n");
      return Usb(w, 0xCFCA, w.data().first(std::min<size_t>(2, w.data().size())));
    case ItemId::TxPolSwap:
      Say(w, " Write TXPOLSWAP to EFuse\n");
      return UsbByte(w, 0xD841, w.item.Data[0]);
    case ItemId::VersionInfo:
      Say(w, " Write VERSION_INFO to EFuse\n");
      return Pla(w, c->RegMap[8], w.data());
    default:
      handled = false;
      return 0;
  }
}

// Looks the item up in the switch table, then in the PHY table, then among the special rules. An
// item found in none of them returns 0, so an item that burns nothing counts as success.
uint32_t WriteItem(const Writer& w, ItemId id) {
  for (const SwitchRecord& r : kSwitchRecords) {
    if (r.id == id) {
      return WriteSwitch(w, r);
    }
  }
  for (const PhyRecord& r : kPhyRecords) {
    if (r.id == id) {
      Say(w, r.text);
      return EfuseWriteGPHY(w.context, w.adapter, r.address, ItemWord(w.item));
    }
  }
  bool handled = false;
  // Items that only feed others (range limits, SW_FEATURE's bits, LINK_CAPA) write nothing.
  return WriteSpecial(w, id, handled);
}

// Bytes of an ordinary record of n data bytes.
uint32_t RecordBytes(const IoRequest& context, uint32_t n) {
  if (n < 33) {
    return n + 3;
  }
  // DWORD chips round each record up, but the caller rounds just the sum, so the extra byte stands
  // for the first record's 35 bytes becoming 36. For n = 38 the records take 36 + 12 = 48, and 38
  // + 7 = 45 rounds to 48, while 38 + 6 = 44 would stay at 44.
  return context.Efuse.EfuseDwordAccess != 0 ? n + 7 : n + 6;
}

// The odd-position rules of chip code 3: `e` is 1 when the record would start even.
uint32_t IcCode3Bytes(uint32_t n, uint32_t start) {
  const uint32_t e = start % 2 == 0 ? 1 : 0;
  // One data byte takes 4 bytes from an odd start and 5 from an even one; two data bytes take 8
  // and 9.
  if (n < 33) {
    return n % 2 == 1 ? n + 3 + e : n + 6 + e;
  }
  // The same rule for two records, where the length of the second, n - 32, decides: 40 data bytes
  // take 52 from an odd start and 53 from an even one.
  return (n - 32) % 2 == 1 ? n + e + 9 : n + e + 12;
}

// One item's bytes; `raise` says whether DWORD chips round it up.
uint32_t ItemBytes(IoRequest& context, ItemId id, const ConfigItem& item, uint32_t start,
                   bool& raise) {
  const uint32_t n = item.DataLength;
  const uint8_t lanVer = context.HwSuppLanCfgVer;
  const bool ic3 = context.IcCode == 3;
  raise = true;
  switch (id) {
    case ItemId::NodeId:
      // A three-byte header plus the bytes still missing: 9 with none held, 6 with three held.
      return 9 - std::min<uint32_t>(HeldLeadingBytes(context, id, 6), 6);
    // These items have no entry in the record tables and no case in WriteSpecial, so they take no
    // room.
    case ItemId::StartId:
    case ItemId::EndId:
    case ItemId::LanWakeEn:
    case ItemId::Docking:
    case ItemId::LinkCapa:
    case ItemId::SelfPower:
    case ItemId::MacClone:
      return 0;
    case ItemId::LpmBeslEn:
    case ItemId::BosDescSuperspeed:
      // Two one-byte records of four bytes each. For chip code 3 the padding is already in the
      // figure, so it must not be rounded again.
      raise = !ic3;
      return ic3 ? 8 + (start % 2 == 0 ? 1 : 0) : 8;
    case ItemId::EepromEn:
    case ItemId::LedSelCfg:
    case ItemId::GpioPatch:
    case ItemId::LinkOk:
    case ItemId::VersionInfo:
      return RecordBytes(context, n);
    case ItemId::LanDisEepType:
    case ItemId::SpiFlashLanWakeEn:
      return lanVer < 2 ? 0 : n + 3;
    case ItemId::SpiFlashEn:
      return lanVer < 2 ? RecordBytes(context, n) : 0;
    case ItemId::Sn: {
      const uint32_t held = HeldLeadingBytes(context, id, context.HwSuppSnVer == 2 ? 9 : 12);
      // Header plus missing tail again. Below version 2 the full size is 12 + 3 = 15, so four held
      // bytes leave 11. From version 2 on the item's own length counts.
      return context.HwSuppSnVer < 2 ? 15 - std::min<uint32_t>(held, 15)
                                     : n - std::min(held, n) + 3;
    }
    case ItemId::GphyFlowCtrl:
    case ItemId::GphyGbcr:
    case ItemId::CTapShort:
      return 5;
    case ItemId::LanDis:
      // Version 2 does not burn LAN_DIS; for the other versions it is sized like an ordinary item.
      if (lanVer == 2) {
        return 0;
      }
      [[fallthrough]];
    default:
      raise = !ic3;
      return ic3 ? IcCode3Bytes(n, start) : RecordBytes(context, n);
  }
}

}  // namespace

// Counts from the first byte and stops at the first one that the eFuse does not hold or holds with
// another value, so a match behind a gap does not count. The result is used as an offset into the
// value, which is why it has to be an unbroken prefix. It is 0 when either table lacks the item or
// the eFuse's entry is not valid.
uint32_t HeldLeadingBytes(IoRequest& context, ItemId id, uint32_t limit) {
  const ItemTable cfg = EfuseCfgItems(context.Efuse);
  const ItemTable nic = EfuseNicItems(context.Efuse);
  const ConfigItem* fresh = FindItem(cfg, id);
  const ConfigItem* held = FindItem(nic, id);
  if (fresh == nullptr || held == nullptr || held->Valid == 0) {
    return 0;
  }
  uint32_t count = 0;
  // The bounds come before the array accesses and have to stay there; the CFG length keeps bytes
  // past the end of a short item from being compared.
  while (count < limit && count < fresh->DataLength && count < kItemByteFlags &&
         held->ByteFlags[count] != 0 && held->Data[count] == fresh->Data[count]) {
    ++count;
  }
  return count;
}

uint32_t WriteCfgToEfuse(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "WriteCfgToEfuse");
  Report(context, DBG_INFO, 0, "---Write Cfg file to EFuse---\n");
  // The mode is tested before anything is burnt, so a request aimed at another target leaves the
  // eFuse as it is.
  if ((context->PgTarget & PG_TARGET_EFUSE) == 0) {
    Report(context, DBG_INFO, kColorRed, "Write CFG to EFuse Failed - Test PG mode Fail!!!\n");
    return E_PG_NOT_SUPPORT_MODE;
  }
  const uint32_t end = EfuseAreaEnd(context, adapter, EFUSE_MAIN_AREA);
  const uint32_t limit = context->Efuse.EfuseAutoloadEnd;
  // At least two free bytes are required, and this holds even when no item has changed.
  // CheckCfgForEfuse applies the same test, but just when something has changed.
  if (end > limit || limit - end < 2) {
    Report(context, DBG_INFO, kColorRed, "WrCFG Efuse is full!!!\n");
    return E_PG_EFUSE_FULL;
  }
  const ItemTable cfg = EfuseCfgItems(context->Efuse);
  for (size_t i = 0; i < cfg.items.size(); ++i) {
    const ConfigItem& item = cfg.items[i];
    if (item.Valid == 0 || item.Changed == 0) {
      continue;
    }
    // The first failure ends the run. Since records cannot be taken back, a caller that wants to
    // know of refusals beforehand has CheckCfgForEfuse.
    if (const uint32_t code = WriteItem(Writer{context, adapter, item}, cfg.rows[i].id)) {
      return code;
    }
  }
  return 0;
}

namespace {

// Walks the changed items in writing order with the position each one's records start at
// (by the estimate); `visit` may refuse an item. The estimated bytes, or the refusal's code in
// `refused`.
template <typename Visit>
uint32_t WalkChangedItems(IoRequest* context, Visit visit, uint32_t& refused) {
  // The sum begins with the patch entries' bytes, so the items are placed behind the patch.
  uint32_t sum = EstimateEfusePatchBytes(context);
  const ItemTable cfg = EfuseCfgItems(context->Efuse);
  const bool dword = context->Efuse.EfuseDwordAccess != 0;
  refused = 0;
  for (size_t i = 0; i < cfg.items.size(); ++i) {
    const ConfigItem& item = cfg.items[i];
    if (item.Valid == 0 || item.Changed == 0) {
      continue;
    }
    // The position matters because chip code 3 sizes records by whether they start odd or even.
    // With the area ending at 100 and no patch bytes, a 9-byte node ID puts the next item at 109,
    // or at 112 on a DWORD chip.
    const uint32_t at = context->Efuse.EfuseLastEndByte + sum;
    if ((refused = visit(cfg.rows[i].id, item, at)) != 0) {
      return sum;
    }
    bool raise = true;
    uint32_t bytes = ItemBytes(*context, cfg.rows[i].id, item, at, raise);
    if (dword && raise) {
      // Rounds up to a multiple of four: 9 becomes 12, and 4 stays 4.
      bytes = (bytes + 3) & ~3u;
    }
    sum += bytes;
  }
  return sum;
}

// Repeats the refusals that WriteItem's helpers would make, through the same check functions. A
// new refusal in a write helper belongs here as well, or it would first show up in the middle of a
// burn.
uint32_t CheckItem(IoRequest* context, ItemId id, const ConfigItem& item, uint32_t at) {
  switch (id) {
    case ItemId::NodeId:
      return CheckNodeId(context, NodeIdOf(item));
    case ItemId::Sn:
      return CheckSerialNumber(context, SerialNumberOf(*context, item));
    case ItemId::Manufacture:
    case ItemId::Product:
      if (item.DataLength > kStringRecordBytes && !StringFits(*context, at, item.DataLength)) {
        Report(context, DBG_INFO, kColorRed, "%s",
               id == ItemId::Manufacture ? "Write MANUFACTURE to EFuse failed! EFuse is Full.\n"
                                         : "Write PRODUCT to EFuse failed! EFuse is Full.\n");
        return E_PG_EFUSE_FULL;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

uint32_t EstimateEfuseBytes(IoRequest* context, Adapter* adapter) {
  (void)adapter;
  uint32_t refused = 0;
  // The visitor accepts each item, so the walk runs to the end and the sum is complete.
  const uint32_t sum = WalkChangedItems(
      context, [](ItemId, const ConfigItem&, uint32_t) { return 0u; }, refused);
  Report(context, DBG_INFO, kColorYellow, "Program %ld Bytes to EFuse.\n", static_cast<long>(sum));
  return sum;
}

uint32_t CheckCfgForEfuse(IoRequest* context, Adapter* adapter) {
  (void)adapter;
  const uint32_t limit = context->Efuse.EfuseAutoloadEnd;
  // The position the first item would get once the patch is in. The two-byte test is made from
  // here, as WriteCfgToEfuse makes it from the real end.
  const uint32_t patched = context->Efuse.EfuseLastEndByte + EstimateEfusePatchBytes(context);
  const ItemTable cfg = EfuseCfgItems(context->Efuse);
  const bool changed = std::ranges::any_of(
      cfg.items, [](const ConfigItem& item) { return item.Valid != 0 && item.Changed != 0; });
  if (changed && (patched > limit || limit - patched < 2)) {
    Report(context, DBG_INFO, kColorRed, "WrCFG Efuse is full!!!\n");
    return E_PG_EFUSE_FULL;
  }
  uint32_t refused = 0;
  const uint32_t sum = WalkChangedItems(
      context,
      [context](ItemId id, const ConfigItem& item, uint32_t at) {
        return CheckItem(context, id, item, at);
      },
      refused);
  if (refused != 0) {
    return refused;
  }
  const uint32_t start = context->Efuse.EfuseLastEndByte;
  // Compared from the current end and not from `patched`, because sum already contains the patch
  // bytes; using `patched` would count them twice.
  if (start > limit || limit - start < sum) {
    Report(context, DBG_INFO, kColorYellow, "Program %ld Bytes to EFuse.\n",
           static_cast<long>(sum));
    ConsolePrint(context, DBG_INFO, kColorRed, "Efuse does not have enough space to PG.\n");
    LogPrint(context, DBG_INFO, context->LogFile, "Efuse does not have enough space to PG\n");
    return E_PG_EFUSE_FULL;
  }
  return 0;
}
