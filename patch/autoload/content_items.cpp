/*
 * Turns the records found in a chip's content into items of the chip's table. DecodeContentRecord
 * picks a decoder by record kind; the decoder matches address, length and chip features, and
 * PlaceItemBytes stores what was found. Each record ends as Item, as Accepted (known, but with
 * nothing to store) or as NotRecognised. The decoders test in a fixed order and the first match
 * wins, so moving a check can change the meaning of a record. Records are applied one at a time
 * onto the same table, and later ones overwrite the bytes of earlier ones.
 */
#include "patch/autoload/content_items.h"

#include <algorithm>
#include <array>

#include "patch/autoload/usb_mailbox.h"
#include "patch/autoload/version_record.h"
#include "patch/device/node_id_registers.h"

namespace {

// The mailbox register is listed for the sake of AcceptedRecordTables; DecodePla hands that
// address to DecodeMailbox before it looks here.
constexpr uint16_t kPlaAccepted[] = {0xCD00, 0xD390, 0xDD92, 0xE040, 0xE84C,
                                     0xEA0C, 0xF840, 0xF860, 0xFC26, 0xFC27,
                                     0xFC38, 0xF800, 0xF810, 0xF820, kUsbMailboxRegister};
// Known only as one-byte records; the same address with another length is not recognised.
constexpr uint16_t kUsbAccepted1[] = {0xB460, 0xB464, 0xB466, 0xB46C, 0xD81A, 0xD823, 0xD827,
                                      0xC09E, 0xC0C3, 0xC0C9, 0xC424, 0xCC24, 0xCFCD, 0xD41A};
constexpr uint16_t kUsbAccepted2[] = {0xC8FA, 0xCFC0, 0xCFCC, 0xD26C};
constexpr uint16_t kUsbAcceptedAny[] = {0xCFF4, 0xF800, 0xF810, 0xF820, 0xB800, 0xC067,
                                        0xC0B6, 0xC0BC, 0xC187, 0xC207, 0xCFEF, 0xF840,
                                        0xF860, 0xFC26, 0xFC27, 0xFC38};
// Valid only on chips with HwSuppUsbAccess, and therefore not part of kAcceptedTables, which
// carries no chip condition.
constexpr uint16_t kUsbAcceptedAnyUsbAccess[] = {0xC054, 0xC1C4, 0xC1E4, 0xC4E0, 0xF880};
constexpr uint16_t kGphyAccepted[] = {0x2010, 0x2080, 0x2092, 0x2094, 0xA400, 0xA430, 0xBC06};
constexpr uint16_t kUphy30Accepted[] = {0x07, 0x22, 0x30};

// The middle value is the record length the list holds for, 0 meaning any. Addresses accepted only
// under a chip feature, such as 0xE424, 0xC04A and 0xD802, are left out.
constexpr AcceptedAddresses kAcceptedTables[] = {
    {RecordKind::PlaAccess, 0, kPlaAccepted},   {RecordKind::UsbAccess, 1, kUsbAccepted1},
    {RecordKind::UsbAccess, 2, kUsbAccepted2},  {RecordKind::UsbAccess, 0, kUsbAcceptedAny},
    {RecordKind::GphyAccess, 0, kGphyAccepted}, {RecordKind::Uphy30Access, 0, kUphy30Accepted},
};

constexpr size_t kNodeIdBytes = 6;
constexpr uint16_t kUsbAccessOnlyPla = 0xE424;

bool In(std::span<const uint16_t> list, uint32_t address) {
  // Compared as 32-bit numbers, so an address above 0xFFFF matches nothing instead of being cut
  // down to a listed one.
  return std::ranges::find(list, address) != list.end();
}

// Everything the decoders need about one record.
struct Decode {
  // References only: a Decode is valid no longer than the arguments of the DecodeContentRecord
  // call that built it.
  const IoRequest& context;
  const DecodedRecord& record;
  const ItemTable& nic;

  uint32_t address() const { return record.address; }
  uint8_t length() const { return record.dataLength; }
  uint8_t byte(size_t i) const { return record.data[i]; }
  bool Is(uint32_t at, uint8_t n) const { return address() == at && length() == n; }

  // Sets an item from the whole record; false when the medium has no such item.
  bool Take(ItemId id) const { return Place(id, 0, record.Data()); }
  // The table is const but its items are not: this writes into the caller's items.
  bool Place(ItemId id, uint32_t offset, std::span<const uint8_t> data) const {
    ConfigItem* item = FindItem(nic, id);
    if (item == nullptr) {
      return false;
    }
    PlaceItemBytes(*item, offset, data);
    return true;
  }
  bool Value(ItemId id, uint8_t value) const {
    const uint8_t data[] = {value};
    return Place(id, 0, data);
  }
  // Reduces any nonzero byte to 1, so the item holds a plain switch whatever the register held.
  bool Flag(ItemId id) const { return Value(id, byte(0) != 0 ? 1 : 0); }
};

// A record whose item the medium lacks is still a known record, so it becomes Accepted rather than
// NotRecognised.
RecordMeaning Meaning(bool took) {
  return took ? RecordMeaning::Item : RecordMeaning::Accepted;
}

RecordMeaning DecodeMailbox(const Decode& d) {
  if (d.length() != 8) {
    return RecordMeaning::Accepted;
  }
  MailboxRecord bytes{};
  std::copy_n(d.record.data.begin(), bytes.size(), bytes.begin());
  const MailboxFields fields = ReadMailbox(bytes);
  // Needs the full 8 bytes to agree, not just the target, and comes before the UsbIdViaMailbox
  // test because this record counts on chips without that feature too.
  if (fields.target == kMailboxTargetGpio && bytes == kGpioPatchRecord) {
    return Meaning(d.Take(ItemId::GpioPatch));
  }
  if (d.context.UsbIdViaMailbox == 0) {
    return RecordMeaning::Accepted;
  }
  if (fields.target == kMailboxTargetVidPid) {
    // The mask tells which halves of the block are in force: 0x3 the VID, 0xC the PID, 0xF both.
    // The whole 8-byte record is stored, not the bare value, so a reader of the item must unpack
    // it again.
    switch (fields.byteMask) {
      case 0x3:
        return Meaning(d.Take(ItemId::Vid));
      case 0xC:
        return Meaning(d.Take(ItemId::Pid));
      case 0xF:
        // Both items get the same record. A later block with one word replaces just its own item,
        // so each item ends with the last block that set its word.
        return Meaning(d.Take(ItemId::Pid) && d.Take(ItemId::Vid));
      default:
        break;
    }
  }
  if (fields.target == kMailboxTargetBcd && fields.byteMask == 0x3) {
    return Meaning(d.Take(ItemId::BcdDevice));
  }
  return RecordMeaning::Accepted;
}

void LanConfigByte(const Decode& d) {
  const uint8_t value = d.byte(0);
  if (d.context.HwSuppLanCfgVer <= 1) {
    // Up to version 1 the whole byte is one switch: 0x02 means off, anything else on.
    d.Value(ItemId::SpiFlashEn, value != 0x02 ? 1 : 0);
    return;
  }
  // From version 2 the bits count: 0x0A gives SpiFlashEn 1 from bit 3 and LanWakeEn 1 from bit 1,
  // and the raw 0x0A is kept as well.
  d.Value(ItemId::SpiFlashEn, (value >> 3) & 1);
  d.Value(ItemId::LanWakeEn, (value >> 1) & 1);
  d.Value(ItemId::SpiFlashLanWakeEn, value);
}

RecordMeaning DecodePla(const Decode& d, ContentVersion& version, bool& versionFound) {
  const IoRequest& c = d.context;
  const uint32_t a = d.address();
  // Any start inside the six bytes will do, so a node ID split over several records is put
  // together in the item.
  if (a >= kNodeIdRegister && a < kNodeIdRegister + kNodeIdBytes && d.length() <= kNodeIdBytes) {
    // A record running past 0xC005 holds bytes of other registers, not of the node ID.
    const uint32_t offset = a - kNodeIdRegister;
    // A 4-byte record at 0xC004 has offset 4 and gives min(6 - 4, 4) = 2 bytes.
    return Meaning(
        d.Place(ItemId::NodeId, offset,
                d.record.Data().first(std::min<size_t>(kNodeIdBytes - offset, d.length()))));
  }
  if (const auto read = ReadVersionRecord(d.record, c.RegMap[8])) {
    version = *read;
    // Set even when the medium has no VersionInfo item, so the caller learns the version either
    // way. Both outputs stay as they were for other records.
    versionFound = true;
    return Meaning(d.Take(ItemId::VersionInfo));
  }
  if (d.Is(0xDD8A, 8) || d.Is(0xDD90, 2)) {
    return Meaning(d.Take(ItemId::LedSelCfg));
  }
  if (d.Is(0xDC26, 1)) {
    if (c.HwSuppLanCfgVer != 2) {
      return RecordMeaning::Accepted;
    }
    // Bit 1 is the switch, so 0x02 gives LanDis 1; LanDisEepType keeps the byte as it is, and it
    // alone decides the returned meaning.
    d.Value(ItemId::LanDis, (d.byte(0) >> 1) & 1);
    return Meaning(d.Take(ItemId::LanDisEepType));
  }
  if (d.Is(0xE822, 1)) {
    LanConfigByte(d);
    return RecordMeaning::Item;
  }
  if (d.Is(0xE85B, 1)) {
    return Meaning(d.Flag(ItemId::LinkOk));
  }
  if (a == kUsbMailboxRegister) {
    return DecodeMailbox(d);
  }
  if (In(kPlaAccepted, a) || (a == kUsbAccessOnlyPla && c.HwSuppUsbAccess != 0)) {
    return RecordMeaning::Accepted;
  }
  return RecordMeaning::NotRecognised;
}

// String descriptors and the serial number: bytes at their place in the item.
bool DecodeUsbBlocks(const Decode& d, RecordMeaning& meaning) {
  const IoRequest& c = d.context;
  const uint32_t a = d.address();
  struct Block {
    ItemId id;
    uint16_t base;
  };
  const Block strings[] = {{ItemId::Manufacture, c.RegMap[4]}, {ItemId::Product, c.RegMap[3]}};
  for (const Block& block : strings) {
    // A string record is known by its start at one of these offsets, which is also its place in
    // the item: a record at base + 32 fills the item from byte 32.
    for (uint32_t offset : {0u, 1u, 32u, 33u}) {
      if (block.base != 0 && a == block.base + offset) {
        meaning = Meaning(d.Place(block.id, offset, d.record.Data()));
        return true;
      }
    }
  }
  const uint16_t serial = c.RegMap[5];
  // A zero register means there is no serial number area to match; without that test low addresses
  // would be taken for one.
  if (c.HwSuppSnVer > 0 && serial != 0 && a >= serial && a < serial + c.SerialNumberLen) {
    const uint32_t offset = a - serial;
    // Clips a record that runs past the area: with a length of 16, an 8-byte record at offset 12
    // gives 4 bytes.
    const size_t room = c.SerialNumberLen - offset;
    meaning = Meaning(
        d.Place(ItemId::Sn, offset, d.record.Data().first(std::min<size_t>(room, d.length()))));
    return true;
  }
  return false;
}

// VID, PID and bcdDevice written directly: 2 bytes at the register, or 1 at it or at + 1.
bool DecodeUsbIds(const Decode& d, RecordMeaning& meaning) {
  const IoRequest& c = d.context;
  // The order must follow RegMap entries 0, 1 and 2, since one index serves both.
  const ItemId ids[] = {ItemId::Vid, ItemId::Pid, ItemId::BcdDevice};
  for (size_t i = 0; i < 3; ++i) {
    const uint16_t reg = c.RegMap[i];
    const bool whole = d.Is(reg, 2);
    const bool low = d.Is(reg, 1);
    const bool high = d.Is(reg + 1u, 1);
    if (!whole && !low && !high) {
      continue;
    }
    // On these chips the identity comes from the mailbox records, so a direct write is known but
    // must not overwrite the item.
    if (c.UsbIdViaMailbox != 0) {
      meaning = RecordMeaning::Accepted;
    } else {
      meaning = Meaning(d.Place(ids[i], high ? 1 : 0, d.record.Data()));
    }
    return true;
  }
  return false;
}

uint8_t AppleLightningOff(const IoRequest& context) {
  return context.HwSuppFeatureVer < 2 ? 0x64 : 0x5A;
}

// One-byte and two-byte USB records that carry an item.
bool DecodeUsbItems(const Decode& d, RecordMeaning& meaning) {
  const IoRequest& c = d.context;
  const uint8_t b = d.byte(0);
  bool took = false;
  // The two registers from the map are tested before the fixed addresses, so they win if a chip
  // places them on one of those.
  if (d.Is(c.RegMap[7], 1)) {
    took = d.Take(ItemId::SwFeature);
  } else if (d.Is(c.RegMap[6], 1)) {
    took = d.Value(ItemId::NoRemoteWakeup, b & 1);
  } else if (d.Is(0xD420, 1)) {
    // Every family: the CFG writers put these two items on every chip.
    took = d.Value(ItemId::LpmBeslEn, b == 0x02 || b == 0xD0 ? 0 : 1);
  } else if (d.Is(0xC0B8, 1)) {
    took = d.Value(ItemId::BosDescSuperspeed, b == 0x0C || b == 0x01 ? 0 : 1);
  } else if (d.Is(0xD802, 1) && (c.HwSuppLanCfgVer == 1 || c.HwSuppLanCfgVer == 3)) {
    // On the other versions this branch does not match and UsbAcceptedOneByte accepts the address
    // without an item.
    took = d.Flag(ItemId::LanDis);
  } else if (d.Is(0xCFEE, 1)) {
    took = d.Flag(ItemId::EcmFlowCtrl);
  } else if (d.Is(0xC04A, 1) && c.HwSuppUsbAccess == 0) {
    took = d.Flag(ItemId::LpmEn);
  } else if (d.Is(0xCFDE, 1)) {
    // The off value depends on the feature version: 0x64 means off below 2 but on from 2, where
    // 0x5A is off.
    took = d.Value(ItemId::AppleLightning, b != AppleLightningOff(c) ? 1 : 0);
  } else if (d.Is(0xCFCA, 2)) {
    took = d.Take(ItemId::MacAsSn);
  } else if (d.Is(0xB41E, 1)) {
    took = d.Value(ItemId::DisableU2SusPhy, b != 0x03 ? 1 : 0);
  } else if (d.Is(0xD842, 1)) {
    took = d.Flag(ItemId::MdiSwap);
  } else if (d.Is(0xD841, 1)) {
    took = d.Take(ItemId::TxPolSwap);
  } else {
    return false;
  }
  meaning = Meaning(took);
  return true;
}

bool UsbAcceptedOneByte(const Decode& d) {
  const IoRequest& c = d.context;
  const uint32_t a = d.address();
  // The two conditions on 0xC04A and 0xD802 are the exact opposites of those in DecodeUsbItems;
  // change them together, or a record falls between the two and is not recognised.
  return In(kUsbAccepted1, a) || (a == 0xC04A && c.HwSuppUsbAccess != 0) ||
         (a == 0xD802 && c.HwSuppLanCfgVer != 1 && c.HwSuppLanCfgVer != 3);
}

RecordMeaning DecodeUsb(const Decode& d) {
  RecordMeaning meaning = RecordMeaning::NotRecognised;
  // Comes first because these areas lie where the chip's register map puts them; an address inside
  // one is item data even if a fixed list has it too.
  if (DecodeUsbBlocks(d, meaning)) {
    return meaning;
  }
  const bool usbAccess = d.context.HwSuppUsbAccess != 0;
  if (In(kUsbAcceptedAny, d.address()) ||
      (usbAccess && In(kUsbAcceptedAnyUsbAccess, d.address()))) {
    return RecordMeaning::Accepted;
  }
  // Each function sets the meaning only when it returns true, so a miss in the first leaves
  // nothing behind for the second.
  if (DecodeUsbIds(d, meaning) || DecodeUsbItems(d, meaning)) {
    return meaning;
  }
  if ((d.length() == 1 && UsbAcceptedOneByte(d)) ||
      (d.length() == 2 && In(kUsbAccepted2, d.address()))) {
    return RecordMeaning::Accepted;
  }
  return RecordMeaning::NotRecognised;
}

RecordMeaning DecodeGphy(const Decode& d) {
  // Only the address counts here; the record is taken whatever its length.
  switch (d.address()) {
    case 0xA408:
      return Meaning(d.Take(ItemId::GphyFlowCtrl));
    case 0xA412:
      return Meaning(d.Take(ItemId::GphyGbcr));
    case 0xA432:
      return Meaning(d.Take(ItemId::CTapShort));
    default:
      return In(kGphyAccepted, d.address()) ? RecordMeaning::Accepted
                                            : RecordMeaning::NotRecognised;
  }
}

}  // namespace

std::span<const AcceptedAddresses> AcceptedRecordTables() {
  // The span refers to static tables, so it stays valid for the whole run.
  return kAcceptedTables;
}

void PlaceItemBytes(ConfigItem& item, uint32_t offset, std::span<const uint8_t> data) {
  // Bytes that would fall past the item's storage are dropped without notice. The flags are
  // bounded separately by kItemByteFlags, so bytes beyond it are stored but not flagged.
  for (size_t i = 0; i < data.size() && offset + i < kItemDataBytes; ++i) {
    item.Data[offset + i] = data[i];
    if (offset + i < kItemByteFlags) {
      item.ByteFlags[offset + i] = 1;
    }
  }
  const size_t end = std::min<size_t>(offset + data.size(), kItemDataBytes);
  // The length grows and never shrinks, so parts may come in any order. A lone high VID byte at
  // offset 1 gives length 2 with only ByteFlags[1] set, and the low byte later fills byte 0 and
  // leaves the length at 2.
  item.DataLength = static_cast<uint8_t>(std::max<size_t>(item.DataLength, end));
  item.Valid = 1;
}

RecordMeaning DecodeContentRecord(const IoRequest& context, const DecodedRecord& record,
                                  const ItemTable& nic, ContentVersion& version,
                                  bool& versionFound) {
  const Decode d{context, record, nic};
  switch (record.kind) {
    case RecordKind::PlaAccess:
      return DecodePla(d, version, versionFound);
    case RecordKind::UsbAccess:
      return DecodeUsb(d);
    case RecordKind::GphyAccess:
      return DecodeGphy(d);
    case RecordKind::Uphy30Access:
      // This kind has no items, so a listed address is as much as can be said of it. Kinds without
      // a case of their own are never recognised here.
      return In(kUphy30Accepted, record.address) ? RecordMeaning::Accepted
                                                 : RecordMeaning::NotRecognised;
    default:
      return RecordMeaning::NotRecognised;
  }
}
