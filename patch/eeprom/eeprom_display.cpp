/*
 * Turns parsed EEPROM content into operator output and compares it with a CFG file.
 * ShowEepromItems walks the NIC item table, looks up a display style for each valid item and
 * prints a plain byte or hands the item to ShowOwnLine, then adds the version line.
 * CompareCfgWithEeprom fills the CFG table and lists the items that differ from the NIC table.
 * Both need the NIC table filled by a content parse beforehand. The status and write count
 * functions work on bytes passed in by the caller and do not use the tables.
 */
#include "patch/eeprom/eeprom_display.h"

#include <cstdio>
#include <span>
#include <string>

#include "patch/autoload/cfg_reader.h"
#include "patch/autoload/changed_items.h"
#include "patch/autoload/eeprom_container.h"
#include "patch/autoload/serial_number.h"
#include "patch/base/config_item.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/eeprom/eeprom_registers.h"

namespace {

// How an item is shown: its own line, data byte 0 after "EEPROM_<keyword> = ", the same only
// with /shincfg, or not at all.
enum class Shown : uint8_t { kOwnLine, kByte, kByteInternal, kHidden };

struct ShownRow {
  ItemId id;
  Shown shown;
};

// clang-format off
constexpr ShownRow kShownRows[] = {
    {ItemId::NodeId, Shown::kOwnLine},          {ItemId::StartId, Shown::kHidden},
    {ItemId::EndId, Shown::kHidden},            {ItemId::Vid, Shown::kOwnLine},
    {ItemId::Pid, Shown::kOwnLine},             {ItemId::LpmBeslEn, Shown::kByte},
    {ItemId::LedSelCfg, Shown::kOwnLine},       {ItemId::NoRemoteWakeup, Shown::kByte},
    {ItemId::BosDescSuperspeed, Shown::kByte},  {ItemId::Manufacture, Shown::kOwnLine},
    {ItemId::Product, Shown::kOwnLine},         {ItemId::GpioPatch, Shown::kHidden},
    {ItemId::LanDis, Shown::kByte},             {ItemId::LanDisEepType, Shown::kByteInternal},
    {ItemId::LinkOk, Shown::kByte},             {ItemId::SpiFlashEn, Shown::kByte},
    {ItemId::LanWakeEn, Shown::kByte},          {ItemId::SpiFlashLanWakeEn, Shown::kByteInternal},
    {ItemId::Docking, Shown::kByte},            {ItemId::Sn, Shown::kOwnLine},
    {ItemId::EcmFlowCtrl, Shown::kByte},        {ItemId::GphyFlowCtrl, Shown::kOwnLine},
    {ItemId::BcdDevice, Shown::kOwnLine},       {ItemId::SwFeature, Shown::kHidden},
    {ItemId::GphyGbcr, Shown::kOwnLine},        {ItemId::LinkCapa, Shown::kOwnLine},
    {ItemId::SelfPower, Shown::kByte},          {ItemId::LpmEn, Shown::kByte},
    {ItemId::MacClone, Shown::kByte},           {ItemId::CTapShort, Shown::kOwnLine},
    {ItemId::AppleLightning, Shown::kByte},     {ItemId::MacAsSn, Shown::kOwnLine},
    {ItemId::DisableU2SusPhy, Shown::kByte},    {ItemId::MdiSwap, Shown::kByte},
    {ItemId::TxPolSwap, Shown::kByte},          {ItemId::VersionInfo, Shown::kHidden},
};
// clang-format on

Shown ShownOf(ItemId id) {
  for (const ShownRow& row : kShownRows) {
    if (row.id == id) {
      return row.shown;
    }
  }
  // An item without a row stays hidden, so a new item needs an entry in kShownRows before it is
  // displayed.
  return Shown::kHidden;
}

bool Internal(const IoRequest* context) {
  return context->Flags.ShowInternalCfg != 0;
}

// The bound is the size of Data and not DataLength, so a short item can be printed with fixed
// positions; positions outside Data read as 0.
uint8_t At(const ConfigItem& item, size_t index) {
  return index < item.Data.size() ? item.Data[index] : 0;
}

// The characters of a string descriptor item.
void ShowDescriptor(IoRequest* context, const char* label, const ConfigItem& item) {
  std::string text;
  const bool everyOther = context->HwSuppDescVer < 2;
  // Below version 2 the characters sit at every second byte from index 2, otherwise at every byte
  // from index 3. With DataLength 6 the first form reads bytes 2 and 4, the second bytes 3, 4 and
  // 5. An item that ends before its first character gives an empty text.
  for (size_t i = everyOther ? 2 : 3; i < item.DataLength; i += everyOther ? 2 : 1) {
    text += static_cast<char>(item.Data[i]);
  }
  Report(context, DBG_INFO, 0, "%s%s\n", label, text.c_str());
}

uint32_t ShowSerialNumber(IoRequest* context, const ConfigItem& item) {
  const uint8_t format = context->HwSuppSnVer;
  // Data that fails the check is printed as raw bytes, so the operator can see what is stored, and
  // the error code goes back through ShowOwnLine.
  if (!SerialNumberDataGood(format, ItemData(item))) {
    std::string raw;
    // Format 2 data is 9 bytes long, three header bytes and six characters; the other formats are
    // dumped as 12.
    const size_t bytes = format == 2 ? 9 : 12;
    for (size_t i = 0; i < bytes; ++i) {
      // Two hex digits, the space and the terminator fill the four bytes exactly.
      char b[4];
      std::snprintf(b, sizeof b, "%2.2X ", At(item, i));
      raw += b;
    }
    Report(context, DBG_INFO, 0, "SN = %s\n", raw.c_str());
    Report(context, DBG_INFO, kColorRed, "EEPROM SN Error!!!\n");
    return E_PG_EEPROM_CONTENT_ERROR;
  }
  const SerialChars chars = SerialNumberCharsOf(item, format);
  std::string line = "SN = ";
  // The six characters are printed as three pairs, so 1 2 3 A B C becomes "12 3A BC".
  for (size_t pair = 0; pair < 3; ++pair) {
    line += chars[2 * pair];
    line += chars[2 * pair + 1];
    line += pair < 2 ? " " : "";
  }
  // From format 3 on, bytes 3 to 5 come before the six characters shown and are printed as hex:
  // '4', '0', '1' appear as 34 30 31.
  if (Internal(context) && format >= 3) {
    char extra[40];
    std::snprintf(extra, sizeof extra, "(SN_INT = %2.2X %2.2X %2.2X)", At(item, 3), At(item, 4),
                  At(item, 5));
    line += extra;
  }
  Report(context, DBG_INFO, 0, "%s\n", line.c_str());
  return 0;
}

// Only the serial number can return an error; the other items return 0 whatever they hold. Some
// items print nothing at all unless internal display is on.
uint32_t ShowOwnLine(IoRequest* context, ItemId id, const ConfigItem& item) {
  switch (id) {
    case ItemId::NodeId:
      Report(context, DBG_INFO, 0, "NODEID = %2.2X %2.2X %2.2X %2.2X %2.2X %2.2X\n", At(item, 0),
             At(item, 1), At(item, 2), At(item, 3), At(item, 4), At(item, 5));
      return 0;
    case ItemId::Vid:
    case ItemId::Pid: {
      const uint16_t value = EepromUsbIdValue(*context, id, item);
      Report(context, DBG_INFO, 0,
             id == ItemId::Vid ? "VID = %2.2X %2.2X\n" : "PID = %2.2X %2.2X\n", value >> 8,
             value & 0xFF);
      return 0;
    }
    case ItemId::LedSelCfg: {
      std::string line = "EEPROM_LED_SEL_CFG =";
      for (size_t i = 0; i < item.DataLength; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, " %2.2X", item.Data[i]);
        line += b;
      }
      Report(context, DBG_INFO, 0, "%s\n", line.c_str());
      return 0;
    }
    case ItemId::Manufacture:
      ShowDescriptor(context, "EEPROM_MANUFACTURE = ", item);
      return 0;
    case ItemId::Product:
      ShowDescriptor(context, "EEPROM_PRODUCT = ", item);
      return 0;
    case ItemId::Sn:
      return ShowSerialNumber(context, item);
    case ItemId::GphyFlowCtrl:
      // Both bits of 0x0C must be set in byte 1 for "01": 0x0D gives "01", while 0x04 gives "00".
      Report(context, DBG_INFO, 0, "EEPROM_GPHY_FLOW_CTRL = %s\n",
             (At(item, 1) & 0x0C) == 0x0C ? "01" : "00");
      if (Internal(context)) {
        Report(context, DBG_INFO, 0, "GPHY_ANAR = %2.2X %2.2X\n", At(item, 1), At(item, 0));
      }
      return 0;
    case ItemId::BcdDevice:
      Report(context, DBG_INFO, 0, "EEPROM_BCD_DEVICE = %2.2X %2.2X\n", At(item, 1), At(item, 0));
      return 0;
    case ItemId::GphyGbcr:
      if (Internal(context)) {
        Report(context, DBG_INFO, 0, "GPHY_GBCR = %2.2X %2.2X\n", At(item, 1), At(item, 0));
      }
      return 0;
    case ItemId::LinkCapa:
      Report(context, DBG_INFO, 0, "LINK_CAPA = %2.2X\n", At(item, 0));
      return 0;
    case ItemId::CTapShort:
      // Byte 1 must equal 0x08 exactly, while in byte 0 only bit 6 counts: bytes 0x41 0x08 give
      // "01", bytes 0x40 0x09 give "00".
      Report(context, DBG_INFO, 0, "EEPROM_CTAPSHORT = %s\n",
             (At(item, 0) & 0x40) != 0 && At(item, 1) == 0x08 ? "01" : "00");
      if (Internal(context)) {
        Report(context, DBG_INFO, 0, "EEPROM_CTAPSHORT = %2.2X %2.2X\n", At(item, 1), At(item, 0));
      }
      return 0;
    case ItemId::MacAsSn:
      if (Internal(context)) {
        // The stored bit has the opposite sense of the printed one, so a byte 1 of 0x00 shows 01
        // and 0x01 shows 00. The mask drops the other bits that the inversion sets.
        Report(context, DBG_INFO, 0, "EEPROM_MAC_AS_SN = %2.2X\n", (~At(item, 1)) & 0x01);
      }
      return 0;
    default:
      return 0;
  }
}

// A missing or invalid item prints as N/A, which lets the comparison list an item that only the
// CFG file holds.
void PrintItemBytes(IoRequest* context, const char* label, const ConfigItem* item) {
  std::string line = label;
  if (item == nullptr || item->Valid == 0) {
    line += "N/A";
  } else {
    for (size_t i = 0; i < item->DataLength; ++i) {
      char b[4];
      std::snprintf(b, sizeof b, " %02X", item->Data[i]);
      line += b;
    }
  }
  Report(context, DBG_INFO, 0, "%s\n", line.c_str());
}

}  // namespace

uint16_t EepromUsbIdValue(const IoRequest& context, ItemId id, const ConfigItem& item) {
  // For mailbox bytes 7E 3A 20 33 the VID starts at byte 0 and gives 0x3A7E, and the PID starts at
  // byte 2 and gives 0x3320. Without the mailbox both start at byte 0 of their own item.
  const size_t low = id == ItemId::Pid && context.UsbIdViaMailbox != 0 ? 2 : 0;
  return static_cast<uint16_t>(At(item, low) | At(item, low + 1) << 8);
}

uint32_t ShowEepromItems(IoRequest* context, Adapter* /*adapter*/) {
  const ItemTable nic = EepromNicItems(context->Eeprom);
  uint32_t result = 0;
  for (size_t i = 0; i < nic.items.size(); ++i) {
    const ConfigItem& item = nic.items[i];
    if (item.Valid == 0) {
      continue;
    }
    // Rows and items run in parallel, so the same index gives an item's ID and keyword.
    const ItemId id = nic.rows[i].id;
    const Shown shown = ShownOf(id);
    if (shown == Shown::kOwnLine) {
      // The first error is remembered and the loop goes on, so a bad serial number does not hide
      // the items after it.
      if (const uint32_t code = ShowOwnLine(context, id, item); code != 0 && result == 0) {
        result = code;
      }
    } else if (shown == Shown::kByte || (shown == Shown::kByteInternal && Internal(context))) {
      Report(context, DBG_INFO, 0, "EEPROM_%s = %2.2X\n", nic.rows[i].keyword, At(item, 0));
    }
  }
  // The adapter parameter is unused there, so null will do; a missing version record does not
  // change the result.
  ShowEepromVersion(context, nullptr);
  return result;
}

bool ShowEepromVersion(IoRequest* context, Adapter* /*adapter*/) {
  const EepromTable& eeprom = context->Eeprom;
  // One non-zero field is enough for a version to count as held; three zeros mean there is none.
  const bool held = eeprom.NicPgMajor != 0 || eeprom.NicPgMinor != 0 || eeprom.NicCfgVersion != 0;
  if (!held) {
    Report(context, DBG_INFO, 0, "EEPROM PG Version(CFG Version) = N/A\n");
    return false;
  }
  // The CFG version is one number split at the thousands: 2007 prints as 2.007.
  Report(context, DBG_INFO, 0, "EEPROM PG Version(CFG Version) = V%d.%02d(%d.%03d) \n",
         eeprom.NicPgMajor, eeprom.NicPgMinor, eeprom.NicCfgVersion / 1000,
         eeprom.NicCfgVersion % 1000);
  return true;
}

void ShowEepromErrorStatus(IoRequest* context, uint8_t status) {
  // "Normal" needs all eight bits set. A status of 0x0F clears none of the known flags but is not
  // 0xFF either, so its line stays empty.
  std::string line = status == 0xFF ? "Normal " : "";
  for (const ErrorStatusFlag& flag : EepromErrorStatusFlags()) {
    // A cleared bit is a raised flag: 0xF6 has bits 0 and 3 cleared and names those two flags.
    if ((status & flag.bit) == 0) {
      line += flag.name;
      line += ' ';
    }
  }
  Report(context, DBG_INFO, 0, "Error Status = \n%s\n", line.c_str());
}

int EepromWriteCount(uint8_t last, uint8_t beforeLast) {
  const uint8_t bytes[2] = {last, beforeLast};
  // The last byte decides as long as it is not zero. 0x80 gives 7; with 0x00 there and 0xFC before
  // it, the result is 8 + 2 = 10.
  for (int i = 0; i < 2; ++i) {
    if (bytes[i] != 0) {
      int j = 0;
      // The loop ends because the byte is known to be non-zero, so a set bit is found by bit 7 at
      // the latest.
      while ((bytes[i] & (1u << j)) == 0) {
        ++j;
      }
      return 8 * i + j;
    }
  }
  return -1;
}

void ShowEepromWriteCount(IoRequest* context, uint8_t last, uint8_t beforeLast) {
  const int count = EepromWriteCount(last, beforeLast);
  if (count < 0) {
    Report(context, DBG_INFO, 0, "Eeprom Write Count = More than %d\n", 16);
  } else {
    Report(context, DBG_INFO, 0, "Eeprom Write Count = %d\n", count);
  }
}

uint32_t CompareCfgWithEeprom(IoRequest* context, Adapter* adapter) {
  // The CFG table is initialised before the reader fills it, so that items from an earlier read do
  // not take part in the comparison.
  InitItemTable(EepromCfgItems(context->Eeprom));
  if (const uint32_t code = SetEepromTableFromCfg(context, adapter)) {
    return code;
  }
  Report(context, DBG_INFO, 0, "Compare \"%s\" With EEPROM Content.\n",
         context->CompareCfgName != nullptr ? context->CompareCfgName : "");
  const ItemTable cfg = EepromCfgItems(context->Eeprom);
  const ItemTable nic = EepromNicItems(context->Eeprom);
  // The list below relies on the Changed marks of the CFG items, so this comparison has to run
  // first.
  if (CountChangedItems(context, cfg, nic) == 0) {
    Report(context, DBG_INFO, kColorYellow, "Compare Successfully!!!\n");
    return 0;
  }
  Report(context, DBG_INFO, kColorRed, "Compare Failed !!!\n");
  Report(context, DBG_INFO, 0, "\n");
  for (size_t i = 0; i < cfg.items.size(); ++i) {
    const ConfigItem& item = cfg.items[i];
    // Items the CFG file does not set are skipped, even if the EEPROM holds them.
    if (item.Valid == 0 || item.Changed == 0) {
      continue;
    }
    Report(context, DBG_INFO, 0, "Item: %s\n", cfg.rows[i].keyword);
    PrintItemBytes(context, "From CFG:", &item);
    // Both tables share the same item order, so index i is the same item in each.
    PrintItemBytes(context, "From EEPROM:", &nic.items[i]);
  }
  return E_PG_EEPROM_COMPARE_FAIL;
}
