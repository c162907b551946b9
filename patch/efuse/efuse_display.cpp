/*
 * Prints the eFuse configuration as text and compares it with a configuration file. ShowEfuseItems
 * passes each valid chip-side item to ShowItem, which tries ShowSpecial first and then the
 * one-byte table. A bad node ID or serial number does not stop the listing; its code is kept in
 * `result` and returned at the end. The display functions work on the item tables and EfuseImage
 * in the context, so these must be filled beforehand.
 */
#include "patch/efuse/efuse_display.h"

#include <algorithm>
#include <span>

#include "patch/autoload/changed_items.h"
#include "patch/autoload/content_walk.h"
#include "patch/autoload/record_kind.h"
#include "patch/autoload/record_layout.h"
#include "patch/autoload/serial_number.h"
#include "patch/base/efuse_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_cfg_reader.h"

namespace {

// Items shown as one byte.
struct ByteLine {
  ItemId id;
  const char* format;
  bool internalOnly;  // only with /shincfg
};

// clang-format off
constexpr ByteLine kByteLines[] = {
    {ItemId::LpmBeslEn, "EFUSE_LPM_BESL_EN = %2.2X\n", false},
    {ItemId::EepromEn, "EFUSE_EEPROM_EN = %2.2X\n", false},
    {ItemId::NoRemoteWakeup, "EFUSE_NO_REMOTE_WAKEUP = %2.2X\n", false},
    {ItemId::BosDescSuperspeed, "EFUSE_BOS_DESC_SUPERSPEED = %2.2X\n", false},
    {ItemId::LanDis, "EFUSE_LAN_DIS = %2.2X\n", false},
    {ItemId::LanDisEepType, "EFUSE_LAN_DIS_EEP_TYPE = %2.2X\n", true},
    {ItemId::LinkOk, "EFUSE_LINK_OK = %2.2X\n", false},
    {ItemId::SpiFlashEn, "EFUSE_SPI_FLASH_EN = %2.2X\n", false},
    {ItemId::LanWakeEn, "EFUSE_LAN_WAKE_EN = %2.2X\n", false},
    {ItemId::SpiFlashLanWakeEn, "EFUSE_SPI_FLASH_LAN_WAKE_EN = %2.2X\n", true},
    {ItemId::Docking, "EFUSE_DOCKING = %2.2X\n", false},
    {ItemId::EcmFlowCtrl, "EFUSE_ECM_FLOW_CTRL = %2.2X\n", false},
    {ItemId::LinkCapa, "LINK_CAPA = %2.2X\n", false},
    {ItemId::SelfPower, "EFUSE_SELF_POWER = %2.2X\n", false},
    {ItemId::LpmEn, "EFUSE_LPM_EN = %2.2X\n", false},
    {ItemId::MacClone, "EFUSE_MAC_CLONE = %2.2X\n", false},
    {ItemId::AppleLightning, "EFUSE_APPLE_LIGHTNING = %2.2X\n", false},
    {ItemId::DisableU2SusPhy, "EFUSE_DISABLE_U2SUSPHY = %2.2X\n", false},
    {ItemId::MdiSwap, "EFUSE_MDISWAP = %2.2X\n", false},
    {ItemId::TxPolSwap, "EFUSE_TXPOLSWAP = %2.2X\n", false},
};
// clang-format on

constexpr uint16_t kVersionRegisters[] = {0xE818, 0xD3A0};

// The values go on to a printf-style format unchecked by type, so each must fit its conversion in
// `format`.
void Show(const IoRequest* context, const char* format, auto... values) {
  Report(context, DBG_INFO, 0, format, values...);
}

uint32_t ShowSerialNumber(const IoRequest* context, const ConfigItem& sn) {
  const uint8_t type = context->HwSuppSnVer;
  // Only the bytes this serial number type uses are judged, not the whole data array.
  if (!SerialNumberDataGood(type, std::span(sn.Data).first(SerialNumberDataLength(type)))) {
    // A bad serial number is dumped raw instead: 9 bytes for type 2 and 12 for the others, which
    // reaches just to the last character byte picked out below.
    const size_t length = type == 2 ? 9 : 12;
    for (size_t i = 0; i < length; ++i) {
      Show(context, "%2.2X ", sn.Data[i]);
    }
    Report(context, DBG_INFO, kColorRed, "Efuse SN Error!!! \n");
    return E_PG_EFUSE_CONTENT_ERROR;
  }
  std::array<uint8_t, 6> chars{};
  for (size_t i = 0; i < chars.size(); ++i) {
    // Type 3 and up keep the six characters in bytes 6 to 11, type 2 in bytes 3 to 8, and lower
    // types in every other byte from 0 to 10.
    chars[i] = type >= 3 ? sn.Data[6 + i] : type == 2 ? sn.Data[3 + i] : sn.Data[2 * i];
  }
  Show(context, "SN = %c%c %c%c %c%c\n", chars[0], chars[1], chars[2], chars[3], chars[4],
       chars[5]);
  return 0;
}

void ShowName(const IoRequest* context, const char* label, const ConfigItem& item) {
  Show(context, "%s", label);
  const bool format2 = context->HwSuppStrVer == 2;
  // Format 2 has one byte per character from byte 3 on; otherwise characters are two bytes wide
  // from byte 2 on and just the first of each pair is printed. With DataLength 8 the latter prints
  // bytes 2, 4 and 6. An item no longer than the start offset prints an empty name.
  for (size_t i = format2 ? 3 : 2; i < item.DataLength; i += format2 ? 1 : 2) {
    Show(context, "%c", item.Data[i]);
  }
  Show(context, "\n");
}

// Items with a form of their own; false when `id` is none of them.
bool ShowSpecial(const IoRequest* context, ItemId id, const ConfigItem& item, uint32_t& result) {
  const auto& d = item.Data;
  const bool internal = context->Flags.ShowInternalCfg != 0;
  switch (id) {
    case ItemId::NodeId:
      Show(context, "NODEID = %2.2X %2.2X %2.2X %2.2X %2.2X %2.2X\n", d[0], d[1], d[2], d[3], d[4],
           d[5]);
      // Bit 0 of the first byte marks an Ethernet group address, which cannot be a station's own.
      // The address is still printed, and `result` is written only on error, so a later good item
      // does not wipe an earlier code.
      if ((d[0] & 0x01) != 0) {
        result = E_PG_EFUSE_CONTENT_ERROR;
      }
      return true;
    case ItemId::Vid:
      // The low byte is stored first, so data 34 12 prints as "12 34".
      Show(context, "VID = %2.2X %2.2X\n", d[1], d[0]);
      return true;
    case ItemId::Pid: {
      // With the USB IDs set via the mailbox the PID sits in bytes 2 and 3 of its item, otherwise
      // in bytes 0 and 1. ShowEfuseNodeId uses the same rule.
      const size_t at = context->UsbIdViaMailbox != 0 ? 2 : 0;
      Show(context, "PID = %2.2X %2.2X\n", d[at + 1], d[at]);
      return true;
    }
    case ItemId::LedSelCfg:
      Show(context, "EFUSE_LED_SEL_CFG =");
      for (size_t i = 0; i < item.DataLength; ++i) {
        Show(context, " %2.2X", d[i]);
      }
      Show(context, "\n");
      return true;
    case ItemId::Manufacture:
      ShowName(context, "EFUSE_MANUFACTURE = ", item);
      return true;
    case ItemId::Product:
      ShowName(context, "EFUSE_PRODUCT = ", item);
      return true;
    case ItemId::Sn:
      if (const uint32_t code = ShowSerialNumber(context, item)) {
        result = code;
      }
      return true;
    case ItemId::GphyFlowCtrl:
      // Both bits must be set to show 01; a high byte of 0x04 or 0x08 alone shows 00.
      Show(context, "EFUSE_GPHY_FLOW_CTRL = %s\n", (d[1] & 0x0C) == 0x0C ? "01" : "00");
      if (internal) {
        Show(context, "GPHY_ANAR = %2.2X %2.2X\n", d[1], d[0]);
      }
      return true;
    case ItemId::BcdDevice:
      Show(context, "EFUSE_BCD_DEVICE = %2.2X %2.2X\n", d[1], d[0]);
      return true;
    case ItemId::GphyGbcr:
      // Without the internal flag nothing is printed, yet the item still counts as handled.
      if (internal) {
        Show(context, "GPHY_GBCR = %2.2X %2.2X\n", d[1], d[0]);
      }
      return true;
    case ItemId::CTapShort:
      // Needs bit 6 of the low byte and bit 3 of the high byte together, that is bits 6 and 11 of
      // the 16-bit value.
      Show(context, "EFUSE_CTAPSHORT = %s\n",
           (d[0] & 0x40) != 0 && (d[1] & 0x08) != 0 ? "01" : "00");
      if (internal) {
        Show(context, "EFUSE_CTAPSHORT = %2.2X %2.2X\n", d[1], d[0]);
      }
      return true;
    case ItemId::MacAsSn:
      if (internal) {
        // The stored bit has the opposite sense: d[1] = 0x00 shows 01, and d[1] = 0x01 shows 00.
        Show(context, "EFUSE_MAC_AS_SN = %2.2X\n", static_cast<uint8_t>(~d[1]) & 0x01);
      }
      return true;
    default:
      return false;
  }
}

void ShowItem(const IoRequest* context, ItemId id, const ConfigItem& item, uint32_t& result) {
  if (ShowSpecial(context, id, item, result)) {
    return;
  }
  // An item without a row here prints nothing, and neither does an internal-only one unless the
  // flag is set. Ids are unique in the table, so at most one line comes out.
  for (const ByteLine& line : kByteLines) {
    if (line.id == id && (!line.internalOnly || context->Flags.ShowInternalCfg != 0)) {
      Show(context, line.format, item.Data[0]);
    }
  }
}

void ShowItemBytes(const IoRequest* context, const char* label, const ConfigItem* item) {
  Show(context, "%s", label);
  if (item == nullptr || item->Valid == 0) {
    Show(context, "N/A");
  } else {
    for (size_t i = 0; i < item->DataLength; ++i) {
      Show(context, " %02X", item->Data[i]);
    }
  }
  Show(context, "\n");
}

uint16_t UsbIdOrDefault(const ItemTable& nic, ItemId id, size_t at, uint16_t fallback) {
  const ConfigItem* item = FindItem(nic, id);
  // The length test covers both bytes read below: at offset 2 the item needs at least 4 bytes.
  if (item == nullptr || item->Valid == 0 || item->DataLength < at + 2) {
    return fallback;
  }
  return static_cast<uint16_t>(item->Data[at] | item->Data[at + 1] << 8);
}

}  // namespace

bool ShowEfusePgVersion(IoRequest* context) {
  const EfuseTable& efuse = context->Efuse;
  const uint8_t otpVer = context->HwSuppOtpVer;
  Show(context, "EFuse PG Version(CFG Version) =");
  bool found = false;
  // Capped at the image size, so neither the walk's reads nor the subspan below can run past
  // EfuseImage.
  const uint32_t end = std::min<uint32_t>(efuse.EfuseAutoloadEnd, kEfuseMaxBytes);
  const auto visit = [&](uint32_t position, uint8_t, RecordKind) {
    const auto record =
        DecodeRecord(std::span(efuse.EfuseImage).subspan(position, end - position), otpVer);
    // A version record is a PLA record with exactly 4 data bytes at one of the two version
    // registers; a shorter or longer one at the same address is passed over.
    if (record && record->kind == RecordKind::PlaAccess && record->dataLength == 4 &&
        std::ranges::find(kVersionRegisters, record->address) != std::end(kVersionRegisters)) {
      const auto& d = record->data;
      // Data 05 02 D2 04 gives cfg = 0x04D2 = 1234 and prints as V2.05(1.234).
      const int cfg = d[2] | d[3] << 8;
      Show(context, " V%d.%02d(%d.%03d) ", d[1], d[0], cfg / 1000, cfg % 1000);
      found = true;
    }
    // The walk goes on after a hit, so several version records are all printed, in the order they
    // are stored.
    return VisitStep::Continue;
  };
  // Without an area to walk, `found` stays false and the line ends in N/A.
  if (const std::optional<ContentArea> area = AreaBefore(efuse.EfuseSkipByte, end)) {
    WalkContent(
        *area, area->first, otpVer,
        [&efuse](uint32_t position, uint8_t& value) {
          value = efuse.EfuseImage[position];
          return true;
        },
        visit);
  }
  if (!found) {
    Show(context, " N/A");
  }
  Show(context, "\n");
  return found;
}

uint32_t ShowEfuseItems(IoRequest* context, Adapter*) {
  EfuseTable& efuse = context->Efuse;
  if (context->Flags.ShowRecordKinds != 0) {
    ConsolePrint(context, DBG_INFO, 0, "Nic PG verion = %d.%d\n", efuse.NicPgMajor,
                 efuse.NicPgMinor);
    LogPrint(context, DBG_INFO, context->LogFile, "Nic PG version = %d.%d\n", efuse.NicPgMajor,
             efuse.NicPgMinor);
    ConsolePrint(context, DBG_INFO, 0, "Nic CFG verion = %4.4d\n", efuse.NicCfgVersion);
    LogPrint(context, DBG_INFO, context->LogFile, "Nic CFG version = %4.4d\n", efuse.NicCfgVersion);
  }
  const ItemTable nic = EfuseNicItems(efuse);
  uint32_t result = 0;
  for (size_t i = 0; i < nic.items.size(); ++i) {
    if (nic.items[i].Valid != 0) {
      ShowItem(context, nic.rows[i].id, nic.items[i], result);
    }
  }
  // The return value is left out of `result`: content without a version record is not an error
  // here.
  ShowEfusePgVersion(context);
  return result;
}

uint32_t CompareEfuseWithCfg(IoRequest* context, Adapter* adapter) {
  // The configuration side must be loaded first; if that fails, nothing is compared or printed
  // here.
  if (const uint32_t code = SetEFuseTableFromCfg(context, adapter)) {
    return code;
  }
  Show(context, "Compare \"%s\" With Efuse Content.\n",
       context->CompareCfgName != nullptr ? context->CompareCfgName : "");
  const ItemTable cfg = EfuseCfgItems(context->Efuse);
  const ItemTable nic = EfuseNicItems(context->Efuse);
  // The count decides between success and failure, and the loop below then picks the items to list
  // by their Changed flag.
  if (CountChangedItems(context, cfg, nic) == 0) {
    Report(context, DBG_INFO, kColorYellow, "Compare Successfully!!!\n");
    return 0;
  }
  Report(context, DBG_INFO, kColorRed, "Compare Failed !!!\n");
  Show(context, "\n");
  for (size_t i = 0; i < cfg.items.size(); ++i) {
    const ConfigItem& item = cfg.items[i];
    if (item.Valid == 0 || item.Changed == 0) {
      continue;
    }
    // An item without a keyword is listed under a fixed label.
    Show(context, "Item: %s\n", item.Keyword[0] != '\0' ? item.Keyword.data() : "GPIO_PATCH");
    ShowItemBytes(context, "From CFG:", &item);
    // Both tables keep an item at the same index, so `i` serves for either side. One the chip does
    // not have shows as N/A.
    ShowItemBytes(context, "From EFUSE:", &nic.items[i]);
  }
  return E_PG_EFUSE_COMPARE_FAIL;
}

uint32_t ShowEfuseNodeId(IoRequest* context, bool withUsbIds) {
  const ItemTable nic = EfuseNicItems(context->Efuse);
  const auto& d = nic.items[ItemIndex(nic.rows, ItemId::NodeId)].Data;
  Show(context, "NODE ID: %2.2X %2.2X %2.2X %2.2X %2.2X %2.2X\n", d[0], d[1], d[2], d[3], d[4],
       d[5]);
  if (withUsbIds) {
    const size_t pidAt = context->UsbIdViaMailbox != 0 ? 2 : 0;
    // When the eFuse has no usable ID item, the context's default is shown, so the line always
    // carries a value.
    const uint16_t vid = UsbIdOrDefault(nic, ItemId::Vid, 0, context->DefaultVid);
    const uint16_t pid = UsbIdOrDefault(nic, ItemId::Pid, pidAt, context->DefaultPid);
    Show(context, "VID: %2.2X %2.2X\n", vid >> 8, vid & 0xFF);
    Show(context, "PID: %2.2X %2.2X\n", pid >> 8, pid & 0xFF);
  }
  return 0;
}
