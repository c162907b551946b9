/*
 * Checks the item functions against the real EEPROM rows and against small tables built in place.
 * The row check pins unique keywords, unique identities and a few fixed indexes, on which the
 * lookup cases further down depend. The remaining tests follow an item through its states: reset,
 * filled, overwritten and dropped.
 */
#include "patch/base/config_item.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "patch/base/eeprom_items.h"

namespace KV_UNITY_ID {

// Self-check of the EEPROM item table: every keyword unique and fitting its field, every
// identity once and in range, the keyword order the CFG files rely on.
TEST(EepromItemRows, TableSelfCheck) {
  const auto rows = EepromItemRows();
  ASSERT_EQ(rows.size(), kEepromItemCount);
  std::set<std::string> keywords;
  std::set<ItemId> ids;
  for (const ItemRow& row : rows) {
    const std::string keyword = row.keyword;
    EXPECT_FALSE(keyword.empty());
    // Strictly less, because the field also holds the closing NUL.
    EXPECT_LT(keyword.size(), kItemKeywordChars) << keyword;
    EXPECT_TRUE(keywords.insert(keyword).second) << "duplicate " << keyword;
    EXPECT_LT(static_cast<int>(row.id), static_cast<int>(ItemId::Count)) << keyword;
    EXPECT_TRUE(ids.insert(row.id).second) << "duplicate identity of " << keyword;
  }
  // These indexes are spread over the table, so a row inserted or removed between them shifts at
  // least one.
  EXPECT_EQ(ItemIndex(rows, ItemId::NodeId), 0);
  EXPECT_EQ(ItemIndex(rows, ItemId::LanDisEepType), 13);
  EXPECT_EQ(ItemIndex(rows, ItemId::Sn), 19);
  EXPECT_EQ(ItemIndex(rows, ItemId::VersionInfo), 35);
  // Items of other media are not in the EEPROM table.
  EXPECT_EQ(ItemIndex(rows, ItemId::EepromEn), kUnknownKeyword);
  EXPECT_EQ(ItemIndex(rows, ItemId::BcdToSnNum), kUnknownKeyword);
}

TEST(InitItemTable, ClearsItemsAndWritesKeywords) {
  std::array<ConfigItem, kEepromItemCount> items{};
  const ItemTable table{items, EepromItemRows()};
  // The item is made dirty first, so that the zeros checked below come from the reset and not from
  // the initial state.
  KeepItemByte(items[5], 1);
  items[5].Changed = 1;
  items[5].ByteFlags[0] = 1;
  InitItemTable(table);
  for (const ConfigItem& item : items) {
    EXPECT_EQ(item.Valid, 0u);
    EXPECT_EQ(item.Changed, 0u);
    EXPECT_EQ(item.DataLength, 0);
    EXPECT_EQ(item.ByteFlags[0], 0u);
  }
  EXPECT_STREQ(items[13].Keyword.data(), "LAN_DIS_EEP_TYPE");
  EXPECT_EQ(items[13].KeywordLength, 16u);
  EXPECT_STREQ(items[0].Keyword.data(), "NODEID");
  EXPECT_EQ(items[0].KeywordLength, 6u);
}

// Only the keyword's own length is compared, so nodeidX still names NODEID, while NODE ends too
// early to match.
TEST(LookupKeyword, PrefixMatchInTableOrderWithoutCase) {
  struct Case {
    const char* text;
    uint8_t expectedIndex;
  };
  const Case cases[] = {
      {"NODEID", 0},
      {"NODEID ", 0},
      {"nodeidX", 0},
      {"StartId", 1},
      {"LAN_DIS", 12},
      // LAN_DIS comes first, so the longer keyword is shadowed.
      {"LAN_DIS_EEP_TYPE", 12},
      {"SPI_FLASH_LAN_WAKE_EN", 17},
      {"SN", 19},
      {"SNX", 19},
      {"VERSION_INFO", 35},
      {"NODE", kUnknownKeyword},
      {"FOO", kUnknownKeyword},
      {"", kUnknownKeyword},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookupKeyword(EepromItemRows(), c.text), c.expectedIndex) << c.text;
  }
}

TEST(LookupKeyword, RowWithoutKeywordIsNeverNamed) {
  // A comparison over zero characters succeeds for any text, so without the skip for empty
  // keywords row 0 would answer both lookups.
  const ItemRow rows[] = {{"", ItemId::GpioPatch}, {"VID", ItemId::Vid}};
  EXPECT_EQ(LookupKeyword(rows, "GPIO_PATCH"), kUnknownKeyword);
  EXPECT_EQ(LookupKeyword(rows, "VID"), 1);
}

TEST(KeepItem, DataLongerThanTheItemIsCut) {
  ConfigItem item{};
  // 72 bytes, five more than an item holds.
  std::array<uint8_t, kItemDataBytes + 5> data{};
  data.fill(0x5A);
  KeepItem(item, data);
  EXPECT_EQ(item.DataLength, kItemDataBytes);
  EXPECT_EQ(item.Valid, 1u);
  // Overwriting the full item shows that the length shrinks from 67 to 2 and that old bytes do not
  // leak into the word.
  KeepItemWord(item, 0x1234);
  EXPECT_EQ(item.DataLength, 2);
  EXPECT_EQ(item.Data[0], 0x34);
  EXPECT_EQ(ItemWord(item), 0x1234);
  DropItem(item);
  EXPECT_EQ(item.Valid, 0u);
  EXPECT_EQ(item.DataLength, 0);
}

}  // namespace KV_UNITY_ID
