/*
 * Turns one configuration item into its EEPROM autoload records, driven by a const table indexed
 * by item id. WriteItemRecords looks up the row, drops the item if the chip's LAN-configuration
 * version is not among the row's versions, and hands it to the writer for the row's form. These
 * writers settle address and value from the row, the item and the chip's properties in the context
 * or adapter. Except for GPHY records, all writing then passes through WriteBytes, which picks the
 * PLA or USB record writer. A result of 0 means written or skipped by rule, and the first failure
 * is returned at once.
 */
#include "patch/eeprom/eeprom_item_records.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "patch/autoload/usb_mailbox.h"
#include "patch/base/print.h"
#include "patch/base/register_map_table.h"
#include "patch/eeprom/eeprom_record_writer.h"

namespace {

using F = ItemRecordForm;

// Has to be negative, because AddressOf takes every value from 0 up as an index into RegMap.
constexpr int8_t kFixed = -1;
// Its address 0 is what WriteOnOff reads as "no second record".
constexpr ItemTarget kNoTarget{false, 0, kFixed, 0, 0};

// The on and off values matter only to the forms that read them from the row, kOnOff and
// kAppleLightning; other rows leave them at 0.
constexpr ItemTarget Usb(uint16_t address, uint8_t on = 0, uint8_t off = 0) {
  return {false, address, kFixed, on, off};
}
constexpr ItemTarget Pla(uint16_t address, uint8_t on = 0, uint8_t off = 0) {
  return {true, address, kFixed, on, off};
}
// For registers whose address differs by chip: the index is resolved through the context's RegMap
// at write time, and the 0 in the address field is not used.
constexpr ItemTarget UsbAt(int8_t regMap) {
  return {false, 0, regMap, 0, 0};
}
constexpr ItemTarget PlaAt(int8_t regMap) {
  return {true, 0, regMap, 0, 0};
}
// Builds the version mask of a row: Versions({1, 3}) gives 0x02 | 0x08 = 0x0A. Versions must lie
// in 0 to 7, since a higher bit would be lost in the cast to eight bits and the row would lose
// that version.
constexpr uint8_t Versions(std::initializer_list<uint8_t> versions) {
  uint8_t bits = 0;
  for (uint8_t v : versions) {
    bits = static_cast<uint8_t>(bits | (1u << v));
  }
  return bits;
}

// LED_SEL_CFG goes to 0xDD8A on chips of record-format version 2, else to 0xDD90.
constexpr uint16_t kLedSelCfg = 0xDD8A;
constexpr uint16_t kLedSelCfgV1 = 0xDD90;
constexpr uint16_t kDescriptorPart = 32;  // a longer descriptor continues at register + 32

// clang-format off
constexpr std::array<ItemRecordRow, static_cast<size_t>(ItemId::Count)> kRows{{
  {ItemId::NodeId,            F::kContainer,      kNoTarget,              kNoTarget, 0},
  {ItemId::StartId,           F::kNone,           kNoTarget,              kNoTarget, 0},
  {ItemId::EndId,             F::kNone,           kNoTarget,              kNoTarget, 0},
  {ItemId::Vid,               F::kUsbId,          UsbAt(REGMAP_VID),      kNoTarget, 0},
  {ItemId::Pid,               F::kUsbId,          UsbAt(REGMAP_PID),      kNoTarget, 0},
  {ItemId::LpmBeslEn,         F::kOnOff,          Usb(0xD420, 0xF0, 0xD0), Usb(0xC0BC, 0x06, 0x02), 0},
  {ItemId::EepromEn,          F::kNone,           kNoTarget,              kNoTarget, 0},
  {ItemId::LedSelCfg,         F::kItemBytes,      Pla(kLedSelCfg),        kNoTarget, 0},
  {ItemId::NoRemoteWakeup,    F::kRemoteWakeup,   UsbAt(REGMAP_REMOTE_WAKEUP), kNoTarget, 0},
  {ItemId::BosDescSuperspeed, F::kOnOff,          Usb(0xC0B6, 0x16, 0x0C), Usb(0xC0B8, 0x02, 0x01), 0},
  {ItemId::Manufacture,       F::kDescriptor,     UsbAt(REGMAP_MANUFACTURER_BLOCK), kNoTarget, 0},
  {ItemId::Product,           F::kDescriptor,     UsbAt(REGMAP_PRODUCT_BLOCK), kNoTarget, 0},
  {ItemId::GpioPatch,         F::kItemBytes,      Pla(kUsbMailboxRegister), kNoTarget, 0},
  {ItemId::LanDis,            F::kOnOff,          Usb(0xD802, 0x01, 0x01), kNoTarget, Versions({1, 3})},
  {ItemId::LanDisEepType,     F::kItemBytes,      Pla(0xDC26),            kNoTarget, Versions({2})},
  {ItemId::LinkOk,            F::kOnOff,          Pla(0xE85B, 0x02, 0x02), kNoTarget, Versions({1, 2, 3})},
  {ItemId::SpiFlashEn,        F::kOnOff,          Pla(0xE822, 0x0A, 0x02), kNoTarget, Versions({0, 1})},
  {ItemId::LanWakeEn,         F::kNone,           kNoTarget,              kNoTarget, 0},
  {ItemId::SpiFlashLanWakeEn, F::kItemBytes,      Pla(0xE822),            kNoTarget, Versions({2, 3})},
  {ItemId::Docking,           F::kNone,           kNoTarget,              kNoTarget, 0},
  {ItemId::Sn,                F::kItemBytes,      UsbAt(REGMAP_SERIAL_NUMBER), kNoTarget, 0},
  {ItemId::EcmFlowCtrl,       F::kOnOff,          Usb(0xCFEE, 0x04, 0x00), kNoTarget, 0},
  {ItemId::GphyFlowCtrl,      F::kGphy,           Usb(0xA408),            kNoTarget, 0},
  {ItemId::BcdDevice,         F::kUsbId,          UsbAt(REGMAP_BCD_DEVICE), kNoTarget, 0},
  {ItemId::SwFeature,         F::kItemBytes,      UsbAt(REGMAP_SW_FEATURE), kNoTarget, 0},
  {ItemId::GphyGbcr,          F::kGphy,           Usb(0xA412),            kNoTarget, 0},
  {ItemId::LinkCapa,          F::kNone,           kNoTarget,              kNoTarget, 0},
  {ItemId::SelfPower,         F::kNone,           kNoTarget,              kNoTarget, 0},
  {ItemId::LpmEn,             F::kOnOff,          Usb(0xC04A, 0x10, 0x00), kNoTarget, 0},
  {ItemId::BcdToSnNum,        F::kNone,           kNoTarget,              kNoTarget, 0},
  {ItemId::MacClone,          F::kNone,           kNoTarget,              kNoTarget, 0},
  {ItemId::CTapShort,         F::kGphy,           Usb(0xA432),            kNoTarget, 0},
  {ItemId::AppleLightning,    F::kAppleLightning, Usb(0xCFDE, 0x31, 0x64), kNoTarget, 0},
  {ItemId::MacAsSn,           F::kItemBytes,      Usb(0xCFCA),            kNoTarget, 0},
  {ItemId::DisableU2SusPhy,   F::kOnOff,          Usb(0xB41E, 0x02, 0x03), kNoTarget, 0},
  {ItemId::MdiSwap,           F::kOnOff,          Usb(0xD842, 0x20, 0x00), kNoTarget, 0},
  {ItemId::TxPolSwap,         F::kItemBytes,      Usb(0xD841),            kNoTarget, 0},
  {ItemId::FirmwareVersion,   F::kNone,           kNoTarget,              kNoTarget, 0},
  {ItemId::VersionInfo,       F::kItemBytes,      PlaAt(REGMAP_VERSION_INFO), kNoTarget, 0},
}};
// clang-format on

// APPLE_LIGHTNING's off value on chips of feature version 2 and up.
constexpr uint8_t kAppleLightningOffV2 = 0x5A;

// GPHY rows do not come through here, so they need a fixed address.
uint16_t AddressOf(const IoRequest& context, const ItemTarget& target) {
  return target.regMap >= 0 ? context.RegMap[static_cast<size_t>(target.regMap)] : target.address;
}

uint32_t WriteBytes(IoRequest* context, Adapter* adapter, bool pla, uint16_t address,
                    std::span<const uint8_t> data) {
  // The record writers take an 8-bit length, so callers must keep data to 255 bytes; 256 would
  // wrap to 0.
  const auto length = static_cast<uint8_t>(data.size());
  return pla ? EepromWritePLA(context, adapter, address, length, data.data())
             : EepromWriteUSB(context, adapter, address, length, data.data());
}

uint32_t WriteByte(IoRequest* context, Adapter* adapter, const ItemTarget& target, uint8_t value) {
  const uint8_t data[1] = {value};
  return WriteBytes(context, adapter, target.pla, AddressOf(*context, target), data);
}

// Only the first byte decides, and any nonzero value is on. An empty item counts as off, and the
// length is tested before the byte is read.
bool FlagOn(const ConfigItem& item) {
  return item.DataLength > 0 && item.Data[0] != 0;
}

// Off is a value to be written, not a reason to skip. LpmBeslEn, for example, writes 0xF0 to
// 0xD420 and 0x06 to 0xC0BC when on, 0xD0 and 0x02 when off.
uint32_t WriteOnOff(IoRequest* context, Adapter* adapter, const ItemRecordRow& row,
                    const ConfigItem& item) {
  const bool on = FlagOn(item);
  if (const uint32_t result =
          WriteByte(context, adapter, row.first, on ? row.first.on : row.first.off)) {
    return result;
  }
  // Tests the fixed address only, so a second target given by a RegMap index would be taken for
  // none.
  if (row.second.address == 0) {
    return 0;
  }
  // A failure here leaves the first record written; nothing takes it back.
  return WriteByte(context, adapter, row.second, on ? row.second.on : row.second.off);
}

uint32_t WriteItemBytes(IoRequest* context, Adapter* adapter, const ItemRecordRow& row,
                        const ConfigItem& item) {
  uint16_t address = AddressOf(*context, row.first);
  // The row holds the address for versions 2 and up; versions 0 and 1 replace it with 0xDD90. Only
  // the address changes, the bytes and the PLA side stay the same.
  if (row.id == ItemId::LedSelCfg && context->HwSuppOtpVer <= 1) {
    address = kLedSelCfgV1;
  }
  return WriteBytes(context, adapter, row.first.pla, address, ItemData(item));
}

// Two bytes at the register; an 8-byte item is the USB mailbox record of a chip that cannot
// take its USB identity directly.
uint32_t WriteUsbId(IoRequest* context, Adapter* adapter, const ItemRecordRow& row,
                    const ConfigItem& item) {
  // Both conditions must hold: on a mailbox chip an item of another length still goes to the
  // identity register. The mailbox register is on the PLA side, while the identity registers are
  // USB.
  if (context->UsbIdViaMailbox != 0 && item.DataLength == sizeof(MailboxRecord)) {
    return WriteBytes(context, adapter, true, kUsbMailboxRegister, ItemData(item));
  }
  // The minimum keeps the span inside the item when it has fewer than two bytes, since first()
  // must not ask for more than there is. Bytes after the second are left out.
  return WriteBytes(context, adapter, false, AddressOf(*context, row.first),
                    ItemData(item).first(std::min<size_t>(item.DataLength, 2)));
}

// A 40-byte descriptor becomes 32 bytes at the register and 8 bytes at register + 32. If the
// second write fails, the first part stays written.
uint32_t WriteDescriptor(IoRequest* context, Adapter* adapter, const ItemRecordRow& row,
                         const ConfigItem& item) {
  const uint16_t address = AddressOf(*context, row.first);
  const std::span<const uint8_t> data = ItemData(item);
  const std::span<const uint8_t> head = data.first(std::min<size_t>(data.size(), kDescriptorPart));
  if (const uint32_t result = WriteBytes(context, adapter, false, address, head)) {
    return result;
  }
  // With exactly 32 bytes the head is the whole descriptor, and no empty second record is written.
  if (data.size() <= kDescriptorPart) {
    return 0;
  }
  return WriteBytes(context, adapter, false, static_cast<uint16_t>(address + kDescriptorPart),
                    data.subspan(kDescriptorPart));
}

// The on and off values come from the family here, not from the row, which supplies only the
// register. Off is not the same everywhere: family 3360 keeps 0x08 where 3330 writes 0x00.
uint32_t WriteRemoteWakeup(IoRequest* context, Adapter* adapter, const ItemRecordRow& row,
                           const ConfigItem& item) {
  const bool on = FlagOn(item);
  switch (adapter->Family) {
    case FAMILY_3360:
      return WriteByte(context, adapter, row.first, on ? 0x09 : 0x08);
    case FAMILY_3330:
      return WriteByte(context, adapter, row.first, on ? 0x09 : 0x00);
    case FAMILY_3320:
      // IcCode 3 leaves the switch and ends at the trace line, like an unlisted family. The skip
      // returns 0, so the caller does not see it as a failure.
      if (adapter->IcCode != 3) {
        return WriteByte(context, adapter, row.first, on ? 0x01 : 0x00);
      }
      break;
    default:
      break;
  }
  Report(context, DBG_TRACE, 0, "Skip write NO_REMOTE_WAKEUP to EEPROM\n");
  return 0;
}

// On is 0x31 for every chip; off is 0x64 below feature version 2 and 0x5A from 2 up.
uint32_t WriteAppleLightning(IoRequest* context, Adapter* adapter, const ItemRecordRow& row,
                             const ConfigItem& item) {
  const uint8_t off = context->HwSuppFeatureVer < 2 ? row.first.off : kAppleLightningOffV2;
  return WriteByte(context, adapter, row.first, FlagOn(item) ? row.first.on : off);
}

}  // namespace

std::span<const ItemRecordRow> ItemRecordRows() {
  return kRows;
}

// Works only while the rows stand in the order of the ItemId values, because the id is the index.
// at() throws std::out_of_range for ItemId::Count or anything above it.
const ItemRecordRow& ItemRecordRowOf(ItemId id) {
  return kRows.at(static_cast<size_t>(id));
}

uint32_t WriteItemRecords(IoRequest* context, Adapter* adapter, ItemId id, const ConfigItem& item) {
  const ItemRecordRow& row = ItemRecordRowOf(id);
  // The test for versions above 7 comes first and keeps the shift within the mask's eight bits.
  // LinkOk has mask 0x0E: version 2 tests 0x04 and is written, version 0 tests 0x01 and is
  // skipped. SpiFlashEn (versions 0 and 1) and SpiFlashLanWakeEn (2 and 3) share register 0xE822,
  // and their separate masks let at most one of them write it.
  if (row.lanCfgVersions != 0 && (context->HwSuppLanCfgVer > 7 ||
                                  (row.lanCfgVersions & (1u << context->HwSuppLanCfgVer)) == 0)) {
    return 0;
  }
  // There is no default, so compilers that check enum switches can warn when a new form has no
  // case.
  switch (row.form) {
    case F::kNone:
    case F::kContainer:
      return 0;
    case F::kOnOff:
      return WriteOnOff(context, adapter, row, item);
    case F::kItemBytes:
      return WriteItemBytes(context, adapter, row, item);
    case F::kUsbId:
      return WriteUsbId(context, adapter, row, item);
    case F::kDescriptor:
      return WriteDescriptor(context, adapter, row, item);
    case F::kGphy:
      // Uses the row's address as it stands, without RegMap, and ignores the pla field.
      return EepromWriteGPHY(context, adapter, row.first.address, ItemWord(item));
    case F::kRemoteWakeup:
      return WriteRemoteWakeup(context, adapter, row, item);
    case F::kAppleLightning:
      return WriteAppleLightning(context, adapter, row, item);
  }
  // Reached only by a form value outside the enumerators.
  return 0;
}
