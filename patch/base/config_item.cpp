/*
 * Fills, finds and reads the items of a medium's table. A lookup runs over the rows and yields an
 * index that is then used on the item array, so both must be in the same order. KeepItem sets
 * data, length and presence together, and ItemData and ItemWord rely on that length to bound what
 * they read.
 */
#include "patch/base/config_item.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

void InitItemTable(const ItemTable& table) {
  for (size_t i = 0; i < table.items.size(); ++i) {
    ConfigItem& item = table.items[i];
    item = ConfigItem{};
    const char* keyword = i < table.rows.size() ? table.rows[i].keyword : "";
    // Cutting at 31 characters leaves the last byte at the zero written by the reset above, which
    // ends the text.
    const size_t length = std::min(std::strlen(keyword), kItemKeywordChars - 1);
    std::memcpy(item.Keyword.data(), keyword, length);
    item.KeywordLength = static_cast<uint32_t>(length);
  }
}

uint8_t LookupKeyword(std::span<const ItemRow> rows, const char* text) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const size_t length = std::strlen(rows[i].keyword);
    // An item without a keyword is never named by a line.
    if (length != 0 && ::strncasecmp(text, rows[i].keyword, length) == 0) {
      return static_cast<uint8_t>(i);
    }
  }
  return kUnknownKeyword;
}

uint8_t ItemIndex(std::span<const ItemRow> rows, ItemId id) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].id == id) {
      return static_cast<uint8_t>(i);
    }
  }
  return kUnknownKeyword;
}

ConfigItem* FindItem(const ItemTable& table, ItemId id) {
  const uint8_t index = ItemIndex(table.rows, id);
  // The bound also turns kUnknownKeyword (255) into null, as long as a table has at most 255
  // items.
  return index < table.items.size() ? &table.items[index] : nullptr;
}

bool ItemPresent(const ItemTable& table, ItemId id) {
  const ConfigItem* item = FindItem(table, id);
  return item != nullptr && item->Valid != 0;
}

void KeepItem(ConfigItem& item, std::span<const uint8_t> data) {
  const size_t length = std::min(data.size(), kItemDataBytes);
  std::copy_n(data.begin(), length, item.Data.begin());
  item.DataLength = static_cast<uint8_t>(length);
  item.Valid = 1;
}

void KeepItemByte(ConfigItem& item, uint8_t value) {
  const uint8_t data[] = {value};
  KeepItem(item, data);
}

void KeepItemWord(ConfigItem& item, uint16_t value) {
  const uint8_t data[] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  KeepItem(item, data);
}

void DropItem(ConfigItem& item) {
  // The bytes in Data stay; a DataLength of 0 hides them from ItemData and ItemWord.
  item.Valid = 0;
  item.DataLength = 0;
}

std::span<const uint8_t> ItemData(const ConfigItem& item) {
  return std::span(item.Data).first(item.DataLength);
}

uint16_t ItemWord(const ConfigItem& item) {
  const uint16_t low = item.DataLength > 0 ? item.Data[0] : 0;
  const uint16_t high = item.DataLength > 1 ? item.Data[1] : 0;
  // Bytes 0x34, 0x12 give 0x1234; 0x34 alone gives 0x0034.
  return static_cast<uint16_t>(low | (high << 8));
}
