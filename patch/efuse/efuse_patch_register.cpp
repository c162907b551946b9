// After programming, the new configuration and some patch values go into the live registers
// so that the running adapter shows them without reloading its content.
#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "patch/base/config_item.h"
#include "patch/base/eeprom_items.h"

#include "patch/base/command_codes.h"
#include "patch/base/efuse_items.h"
#include "patch/base/print.h"
#include "patch/device/gphy_access.h"
#include "patch/device/guarded_access.h"
#include "patch/device/register_change.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_patch_table.h"

namespace {

// One live write tied to a patch entry. The value repeats the entry's bytes from the patch table
// as a number, low byte first: entry 7 holds A0 00 10 01 there and 0x011000A0 here. A change to
// one table needs the same change in the other.
struct PatchRegisterWrite {
  uint8_t entry;
  uint8_t type;
  uint16_t address;
  uint8_t width;
  uint32_t value;
};

// The entries whose value the live registers take at once (entry 14 and 32 below).
constexpr std::array<PatchRegisterWrite, 8> kPatchRegisterWrites = {{
    {1, REG_USB, 0xD41A, 1, 0x36},
    {2, REG_USB, 0xC8FA, 2, 0x0002},
    {5, REG_USB, 0xB466, 1, 0x01},
    {6, REG_USB, 0xCFC0, 2, 0x0000},
    {7, REG_USB, 0xCFF4, 4, 0x011000A0},
    {11, REG_PLA, 0xDD92, 1, 0x02},
    {15, REG_USB, 0xB464, 1, 0x01},
    {28, REG_USB, 0xB460, 1, 0x00},
}};

// Tells whether the context's eFuse patch table marks the entry valid; the index is not
// range-checked here.
bool EntryValid(const IoRequest* context, uint32_t index) {
  return context->Efuse.EfusePatchTable[index].Valid != 0;
}

// Picks the access by width in bytes and cuts the value to fit. Any width other than 1 or 2
// becomes a four-byte write, so a row of width 3 would touch one register byte too many.
void WriteValue(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address, uint8_t width,
                uint32_t value) {
  switch (width) {
    case 1:
      WriteRegByte(context, adapter, type, address, static_cast<uint8_t>(value));
      break;
    case 2:
      WriteRegWord(context, adapter, type, address, static_cast<uint16_t>(value));
      break;
    default:
      WriteRegDword(context, adapter, type, address, value);
      break;
  }
}

// The bit argument is a mask, not a bit number. The change keeps the other bits and sets none: for
// 0x02 the keep mask is 0xFD. The cast is needed because ~ works on int.
void ClearBit(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address, uint8_t bit) {
  const RegisterChange change{"WrPatchToRegister", type, address, 1, static_cast<uint8_t>(~bit), 0};
  ApplyRegisterChange(context, adapter, change);
}

// Counterpart of ClearBit: the keep mask 0xFF preserves the whole byte and the mask is then added.
void SetBit(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address, uint8_t bit) {
  const RegisterChange change{"WrPatchToRegister", type, address, 1, 0xFF, bit};
  ApplyRegisterChange(context, adapter, change);
}

constexpr uint16_t kLanEnable = 0xD802;  // USB, bit 0
constexpr uint16_t kLinkOk = 0xE85B;     // PLA, bit 1
constexpr uint8_t kLanCfgLanDisable = 0x01;
constexpr uint8_t kLanCfgLinkOk = 0x04;

// The LAN configuration given with /lancfg reaches the live registers.
void ApplyLanCfg(IoRequest* context, Adapter* adapter) {
  const uint32_t lan = context->LanCfgVal;
  if (lan == 0) {
    return;
  }
  // In clear mode the value names the bits to take away, and neither branch sets anything: 0x05
  // clears both registers' bits.
  if (context->Flags.LanCfgClear != 0) {
    if ((lan & kLanCfgLanDisable) != 0) {
      ClearBit(context, adapter, REG_USB, kLanEnable, 0x01);
    }
    if ((lan & kLanCfgLinkOk) != 0) {
      ClearBit(context, adapter, REG_PLA, kLinkOk, 0x02);
    }
    return;
  }
  // Setting one bit first clears the other, so the two are not left on together. With both
  // requested (0x05) the second block runs last, and the link bit is the one that stays set.
  if ((lan & kLanCfgLanDisable) != 0) {
    ClearBit(context, adapter, REG_PLA, kLinkOk, 0x02);
    SetBit(context, adapter, REG_USB, kLanEnable, 0x01);
  }
  if ((lan & kLanCfgLinkOk) != 0) {
    ClearBit(context, adapter, REG_USB, kLanEnable, 0x01);
    SetBit(context, adapter, REG_PLA, kLinkOk, 0x02);
  }
}

// The configuration the run wrote and the content it found, of the medium it targets.
struct RegisterTables {
  ItemTable cfg;
  ItemTable nic;
  // True for the eFuse tables; rows marked efuseOnly are written only then.
  bool efuse;
};

// The eFuse is tested first, so it wins when both target bits are set. With neither set there is
// no table to work from, and WrPatchToRegister skips the run.
std::optional<RegisterTables> TablesOf(IoRequest* context) {
  if ((context->PgTarget & PG_TARGET_EFUSE) != 0) {
    return RegisterTables{EfuseCfgItems(context->Efuse), EfuseNicItems(context->Efuse), true};
  }
  if ((context->PgTarget & PG_TARGET_EEPROM) != 0) {
    return RegisterTables{EepromCfgItems(context->Eeprom), EepromNicItems(context->Eeprom), false};
  }
  return std::nullopt;
}

// Folds "not in the table" and "present but not valid" into a null pointer, so callers need one
// test before they use an item.
const ConfigItem* Held(const ItemTable& table, ItemId id) {
  const ConfigItem* item = FindItem(table, id);
  return item != nullptr && item->Valid != 0 ? item : nullptr;
}

// An item without data counts as off, which also keeps Data[0] from being read when it holds
// nothing.
bool On(const ConfigItem& item) {
  return item.DataLength > 0 && item.Data[0] != 0;
}

void WriteBytes(IoRequest* context, Adapter* adapter, uint16_t address,
                std::span<const uint8_t> bytes) {
  if (!bytes.empty()) {
    WriteRegs(context, adapter, REG_USB, address, bytes.data(),
              static_cast<uint16_t>(bytes.size()));
  }
}

constexpr uint8_t kCompactMarker = 0xFF;

// A descriptor in the compact form (marker, length, type, 8-bit characters) as the chip
// expands it: length and type, then each character followed by 0x00.
void WriteExpanded(IoRequest* context, Adapter* adapter, uint16_t base, const ConfigItem& item) {
  const std::span<const uint8_t> data = ItemData(item);
  // Anything shorter than marker, length and type cannot be compact, and the size test must come
  // first so that data[0] is not read from an empty item.
  if (data.size() < 3 || data[0] != kCompactMarker) {
    WriteBytes(context, adapter, base, data);  // not compact: as it stands
    return;
  }
  // n compact bytes become 2n - 4: the marker goes, two header bytes stay and each character
  // doubles. FF 06 03 'K' 'V' turns into 06 03 'K' 00 'V' 00, so twice the item capacity is room
  // enough.
  std::array<uint8_t, 2 * kItemDataBytes> expanded{};
  size_t n = 0;
  expanded[n++] = data[1];
  expanded[n++] = data[2];
  for (size_t i = 3; i < data.size(); ++i) {
    expanded[n++] = data[i];
    expanded[n++] = 0x00;
  }
  WriteBytes(context, adapter, base, std::span(expanded).first(n));
}

void WriteDescriptor(IoRequest* context, Adapter* adapter, uint16_t base, const ConfigItem* item,
                     bool expanded) {
  if (item == nullptr) {
    return;
  }
  if (expanded) {
    WriteExpanded(context, adapter, base, *item);
  } else {
    WriteBytes(context, adapter, base, ItemData(*item));
  }
}

// The serial number the adapter now carries: the one it held unless /wrsn rewrote it, else
// the configured one.
const ConfigItem* SerialNumber(const IoRequest* context, const RegisterTables& t) {
  // With ForceSerialWrite set there is no fallback to the held number: if the configuration has
  // none, the result is null and the serial registers stay as they are.
  const ConfigItem* held = Held(t.nic, ItemId::Sn);
  if (held != nullptr && context->Flags.ForceSerialWrite == 0) {
    return held;
  }
  return Held(t.cfg, ItemId::Sn);
}

constexpr uint8_t kSerialRawBytes = 12;
constexpr uint16_t kSerialRawOffset = 2;

void WriteSerialNumber(IoRequest* context, Adapter* adapter, const RegisterTables& t,
                       uint16_t base) {
  const ConfigItem* sn = SerialNumber(context, t);
  if (sn == nullptr) {
    return;
  }
  // Version 2 and up takes the whole descriptor. Version 1 takes bare characters, at most 12
  // bytes, placed after the two header bytes, which stay untouched: base 0xC024 is written from
  // 0xC026. Version 0 writes nothing.
  if (context->HwSuppSnVer >= 2) {
    WriteExpanded(context, adapter, base, *sn);
  } else if (context->HwSuppSnVer == 1) {
    const std::span<const uint8_t> data = ItemData(*sn);
    WriteBytes(context, adapter, base + kSerialRawOffset,
               data.first(std::min<size_t>(data.size(), kSerialRawBytes)));
  }
}

// VID, PID and bcdDevice reach the live registers only when the adapter reconnects after
// the run, which makes the host read them again.
void WriteIdentity(IoRequest* context, Adapter* adapter, const RegisterTables& t,
                   const std::array<uint16_t, 3>& registers) {
  if (context->Flags.SwReconnect == 0 && context->Flags.HardResetAfter == 0) {
    return;
  }
  const ItemId ids[3] = {ItemId::Vid, ItemId::Pid, ItemId::BcdDevice};
  for (size_t i = 0; i < 3; ++i) {
    const ConfigItem* item = Held(t.cfg, ids[i]);
    // An item with fewer than two bytes is skipped so that first(2) stays within its data.
    if (item != nullptr && item->DataLength >= 2) {
      WriteBytes(context, adapter, registers[i], ItemData(*item).first(2));
    }
  }
}

constexpr uint16_t kNodeIdText = 0xC142;

// The node ID as the upper-case hexadecimal text of the serial string, UTF-16.
void WriteNodeIdText(IoRequest* context, Adapter* adapter, const ConfigItem& node) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Six bytes give 12 digits of two bytes each, 24 in all. The zero fill supplies the high half of
  // each character, and since the full array is written, a shorter node ID leaves zeros behind its
  // digits.
  std::array<uint8_t, 24> text{};
  for (size_t i = 0; i < 6 && i < node.DataLength; ++i) {
    // High nibble first: for byte 1 equal to 0xC5, 'C' lands at offset 4 and '5' at offset 6.
    text[4 * i] = static_cast<uint8_t>(kDigits[node.Data[i] >> 4]);
    text[4 * i + 2] = static_cast<uint8_t>(kDigits[node.Data[i] & 0x0F]);
  }
  WriteBytes(context, adapter, kNodeIdText, text);
}

constexpr uint16_t kManufacturer3330 = 0xC0DC;
constexpr uint16_t kProduct = 0xC100;
constexpr uint16_t kSerial3330 = 0xC024;
constexpr std::array<uint16_t, 3> kIdentity3330 = {0xC050, 0xC052, 0xC054};
constexpr uint16_t kGphyPage = 0xA000;

// The registers the configuration items of IcCode 6 to 9 reach, in the order written.
enum class ItemWrite : uint8_t {
  kFlag,        // the on or off byte by the item's flag
  kTwoBytes,    // the item's first two bytes
  kDescriptor,  // a string descriptor, expanded when the chip takes the compact form
  kGphy,        // the item's 16-bit value into a PHY register
};
// One row of the item-to-register map. The on and off bytes matter to kFlag rows alone, and type
// is unused by kGphy rows, which go through the PHY access instead.
struct ItemRegister {
  ItemId id;
  ItemWrite write;
  uint8_t type;
  uint16_t address;
  uint8_t on;
  uint8_t off;
  bool efuseOnly;
};
constexpr std::array<ItemRegister, 9> kItemRegisters = {{
    {ItemId::SpiFlashEn, ItemWrite::kFlag, REG_PLA, 0xE822, 0x0A, 0x02, false},
    {ItemId::EepromEn, ItemWrite::kFlag, REG_PLA, 0xE83C, 0x17, 0x07, true},
    {ItemId::LedSelCfg, ItemWrite::kTwoBytes, REG_PLA, 0xDD90, 0, 0, false},
    {ItemId::NoRemoteWakeup, ItemWrite::kFlag, REG_USB, 0xD80A, 0x09, 0x00, false},
    {ItemId::Manufacture, ItemWrite::kDescriptor, REG_USB, kManufacturer3330, 0, 0, false},
    {ItemId::Product, ItemWrite::kDescriptor, REG_USB, kProduct, 0, 0, false},
    {ItemId::EcmFlowCtrl, ItemWrite::kFlag, REG_USB, 0xCFEE, 0x04, 0x00, false},
    {ItemId::GphyFlowCtrl, ItemWrite::kGphy, 0, 0xB408, 0, 0, false},
    {ItemId::GphyGbcr, ItemWrite::kGphy, 0, 0xB412, 0, 0, false},
}};

void WriteItemRegister(IoRequest* context, Adapter* adapter, const ItemRegister& r,
                       const ConfigItem& item) {
  switch (r.write) {
    case ItemWrite::kFlag:
      WriteRegByte(context, adapter, r.type, r.address, On(item) ? r.on : r.off);
      break;
    case ItemWrite::kTwoBytes:
      // The cap of two bytes keeps a longer item inside 0xDD90 and 0xDD91; 0xDD92 belongs to patch
      // entry 11.
      WriteRegs(context, adapter, r.type, r.address, item.Data.data(),
                std::min<uint16_t>(item.DataLength, 2));
      break;
    case ItemWrite::kDescriptor:
      WriteDescriptor(context, adapter, r.address, &item, context->HwSuppDescVer > 1);
      break;
    case ItemWrite::kGphy:
      WriteGPhyUshort(context, adapter, kGphyPage, r.address, ItemWord(item));
      break;
  }
}

// An item the configuration lacks leaves its register alone, whereas a flag item that is held with
// zero data writes the off byte.
void WriteItemRegisters(IoRequest* context, Adapter* adapter, const RegisterTables& t) {
  for (const ItemRegister& r : kItemRegisters) {
    const ConfigItem* item = Held(t.cfg, r.id);
    if (item != nullptr && (!r.efuseOnly || t.efuse)) {
      WriteItemRegister(context, adapter, r, *item);
    }
  }
}

// 3330 family, IcCode 6 to 9.
void Write3330Registers(IoRequest* context, Adapter* adapter, const RegisterTables& t) {
  if (const ConfigItem* node = Held(t.cfg, ItemId::NodeId); node != nullptr) {
    WriteNodeIdText(context, adapter, *node);
  }
  WriteSerialNumber(context, adapter, t, kSerial3330);
  WriteIdentity(context, adapter, t, kIdentity3330);
  WriteItemRegisters(context, adapter, t);
  if (context->HwSuppLanCfgVer == 0) {
    return;
  }
  ApplyLanCfg(context, adapter);
  // The bits were just settled by ApplyLanCfg, so the clean-up below must not run and undo them.
  if (context->Flags.LanCfgGiven != 0 || context->Flags.LanCfgClear != 0) {
    return;
  }
  // A LAN_DIS or LINK_OK the configuration does not hold is off on the live adapter too.
  if (Held(t.cfg, ItemId::LanDis) == nullptr) {
    ClearBit(context, adapter, REG_USB, kLanEnable, 0x01);
  }
  if (Held(t.cfg, ItemId::LinkOk) == nullptr) {
    ClearBit(context, adapter, REG_PLA, kLinkOk, 0x02);
  }
}

// 3330 family, IcCode 10 and 11.
void Write3330LaterRegisters(IoRequest* context, Adapter* adapter, const RegisterTables& t) {
  // These chips get identity, serial number and the two strings only; the item map, node ID text
  // and LAN bits are left out.
  WriteIdentity(context, adapter, t, kIdentity3330);
  WriteSerialNumber(context, adapter, t, kSerial3330);
  const bool expanded = context->HwSuppDescVer >= 2;
  WriteDescriptor(context, adapter, kManufacturer3330, Held(t.cfg, ItemId::Manufacture), expanded);
  WriteDescriptor(context, adapter, kProduct, Held(t.cfg, ItemId::Product), expanded);
}

constexpr uint16_t kSerial3360 = 0xC040;
constexpr uint16_t kManufacturer3360 = 0xC0E0;

// Both LAN bits are cleared whatever the configuration holds. The identity addresses come from
// RegMap, in the order VID, PID, bcdDevice that WriteIdentity expects. Serial number and strings
// need version 2 or later, so the raw serial form is not used here.
void Write3360Registers(IoRequest* context, Adapter* adapter, const RegisterTables& t) {
  ClearBit(context, adapter, REG_PLA, kLinkOk, 0x02);
  ClearBit(context, adapter, REG_USB, kLanEnable, 0x01);
  WriteIdentity(context, adapter, t, {context->RegMap[0], context->RegMap[1], context->RegMap[2]});
  if (context->HwSuppSnVer >= 2) {
    WriteSerialNumber(context, adapter, t, kSerial3360);
  }
  if (context->HwSuppDescVer >= 2) {
    WriteDescriptor(context, adapter, kManufacturer3360, Held(t.cfg, ItemId::Manufacture), true);
    WriteDescriptor(context, adapter, kProduct, Held(t.cfg, ItemId::Product), true);
  }
}

}  // namespace

// Writes the live values of valid entries, for the 3330 family only. It repeats the family test of
// its caller below, so a direct call on another adapter does nothing and also returns 0.
uint32_t WrEfusePatchToRegister(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d WrEfusePatchToRegister...\n", adapter->NicIndex);
  if (adapter->Family != FAMILY_3330) {
    return 0;
  }
  for (const PatchRegisterWrite& w : kPatchRegisterWrites) {
    if (EntryValid(context, w.entry)) {
      WriteValue(context, adapter, w.type, w.address, w.width, w.value);
    }
  }
  if (EntryValid(context, 14)) {
    // Keeps bits 1 and 4 to 7 of the adapter's option byte, drops the rest and forces bit 1 on:
    // 0x5D becomes 0x52.
    const auto value = static_cast<uint8_t>((adapter->OptionBits & 0xF2) | 0x02);
    WriteRegByte(context, adapter, REG_USB, 0xD81A, value);
  }
  const bool restartAfter = context->Flags.SwReconnect != 0 || context->Flags.HardResetAfter != 0;
  // Entry 32 reaches its register only when a reconnect or hard reset follows, the same condition
  // WriteIdentity uses.
  if (EntryValid(context, 32) && restartAfter) {
    WriteRegByte(context, adapter, REG_USB, 0xC0C3, 0x00);
  }
  return 0;
}

// Patch values go first, then the configuration items by family and IcCode. A 3330 adapter with an
// IcCode outside 6 to 11 gets the patch values alone. The result is 0 for a skipped run too, so
// callers cannot tell the two apart.
uint32_t WrPatchToRegister(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d WrPatchToRegister...\n", adapter->NicIndex);
  const std::optional<RegisterTables> tables = TablesOf(context);
  // The test for missing tables has to stay ahead of the writes, since they dereference the
  // optional without checking it again.
  if (context->AutoloadResetEnabled == 0 || context->Flags.Na != 0 || !tables) {
    Report(context, DBG_TRACE, 0, "#%d Skip WrPatchToRegister...\n", adapter->NicIndex);
    return 0;
  }
  if (adapter->Family == FAMILY_3330) {
    WrEfusePatchToRegister(context, adapter);
  }
  if (adapter->Family == FAMILY_3360) {
    Write3360Registers(context, adapter, *tables);
  } else if (adapter->Family == FAMILY_3330 && adapter->IcCode >= 6 && adapter->IcCode <= 9) {
    Write3330Registers(context, adapter, *tables);
  } else if (adapter->Family == FAMILY_3330 && (adapter->IcCode == 10 || adapter->IcCode == 11)) {
    Write3330LaterRegisters(context, adapter, *tables);
  }
  return 0;
}
