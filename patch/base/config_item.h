// Configuration items: one record per keyword of a medium's item table, holding what a CFG
// file asks for or what the chip's content holds. Every medium (EEPROM, eFuse, flash) keeps
// its own fixed array of them; a row table names, per index, the keyword and the item's
// identity, so that code shared by the media addresses items by identity, not by index.
#ifndef PATCH_BASE_CONFIG_ITEM_H
#define PATCH_BASE_CONFIG_ITEM_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr size_t kItemKeywordChars = 32;
inline constexpr size_t kItemByteFlags = 62;
inline constexpr size_t kItemDataBytes = 67;

// One item. Plain data: tables of it live in the run context.
struct ConfigItem {
  std::array<char, kItemKeywordChars> Keyword;  // NUL-terminated
  uint32_t KeywordLength;
  uint32_t Valid;    // 1: present (in a CFG table: to be written)
  uint32_t Changed;  // 1: differs from the chip's content (set by CountChangedItems)
  uint8_t DataLength;
  std::array<uint32_t, kItemByteFlags> ByteFlags;  // 1: this data byte was seen in content
  std::array<uint8_t, kItemDataBytes> Data;
};

// What an item is, whatever its index in a medium's table.
enum class ItemId : uint8_t {
  NodeId,
  StartId,
  EndId,
  Vid,
  Pid,
  LpmBeslEn,
  EepromEn,
  LedSelCfg,
  NoRemoteWakeup,
  BosDescSuperspeed,
  Manufacture,
  Product,
  GpioPatch,
  LanDis,
  LanDisEepType,
  LinkOk,
  SpiFlashEn,
  LanWakeEn,
  SpiFlashLanWakeEn,
  Docking,
  Sn,
  EcmFlowCtrl,
  GphyFlowCtrl,
  BcdDevice,
  SwFeature,
  GphyGbcr,
  LinkCapa,
  SelfPower,
  LpmEn,
  BcdToSnNum,
  MacClone,
  CTapShort,
  AppleLightning,
  MacAsSn,
  DisableU2SusPhy,
  MdiSwap,
  TxPolSwap,
  FirmwareVersion,
  VersionInfo,
  Count,
};

// One row of a medium's item table: the keyword a CFG line uses ("" for an item that no
// line may set) and the item's identity.
struct ItemRow {
  const char* keyword;
  ItemId id;
};

// A medium's items with the rows that describe them (same length).
struct ItemTable {
  std::span<ConfigItem> items;
  std::span<const ItemRow> rows;
};

// Answer of LookupKeyword for a text that names no item.
inline constexpr uint8_t kUnknownKeyword = 255;

// Zeroes every item and writes its keyword and keyword length.
void InitItemTable(const ItemTable& table);

// The index of the first row, in table order, whose keyword the text begins with (compared
// without regard to case over the keyword's length); kUnknownKeyword when none does.
uint8_t LookupKeyword(std::span<const ItemRow> rows, const char* text);

// The index of the item `id`, or kUnknownKeyword when the medium has no such item.
uint8_t ItemIndex(std::span<const ItemRow> rows, ItemId id);

// The item `id` of `table`, or null when the medium has no such item.
ConfigItem* FindItem(const ItemTable& table, ItemId id);

// True when `id` is in the table and present.
bool ItemPresent(const ItemTable& table, ItemId id);

// Marks the item present with `data` (at most kItemDataBytes; longer data is cut).
void KeepItem(ConfigItem& item, std::span<const uint8_t> data);
// Marks the item present with one byte.
void KeepItemByte(ConfigItem& item, uint8_t value);
// Marks the item present with a 16-bit value, low byte first.
void KeepItemWord(ConfigItem& item, uint16_t value);
// Marks the item absent with no data.
void DropItem(ConfigItem& item);

// The item's data as a view.
std::span<const uint8_t> ItemData(const ConfigItem& item);

// Data byte 0 and 1 as a 16-bit value, low byte first (0 for missing bytes).
uint16_t ItemWord(const ConfigItem& item);

#endif  // PATCH_BASE_CONFIG_ITEM_H
