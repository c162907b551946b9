/*
 * Checks that the eFuse rows name each item once, keep the order that the item tables depend on,
 * and match the EEPROM rows after the index shift. A parameterized test then looks up whole CFG
 * lines through LookupKeyword.
 */
#include "patch/base/efuse_items.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "patch/base/eeprom_items.h"

namespace KV_UNITY_ID {

TEST(EfuseItemRows, EveryItemOnceAndOnlyGpioPatchWithoutKeyword) {
  const std::span<const ItemRow> rows = EfuseItemRows();
  ASSERT_EQ(rows.size(), kEfuseItemCount);
  std::set<ItemId> ids;
  std::set<std::string> keywords;
  for (const ItemRow& row : rows) {
    // The second member of the result is false when the item was already in the set, which reveals
    // a duplicate row.
    EXPECT_TRUE(ids.insert(row.id).second) << row.keyword;
    if (row.id == ItemId::GpioPatch) {
      EXPECT_STREQ(row.keyword, "");
    } else {
      EXPECT_TRUE(keywords.insert(row.keyword).second) << row.keyword;
    }
  }
  // Rows 6 and 29 are the items the EEPROM table lacks, so they set where the shift grows.
  EXPECT_EQ(rows[0].id, ItemId::NodeId);
  EXPECT_EQ(rows[6].id, ItemId::EepromEn);
  EXPECT_EQ(rows[12].id, ItemId::GpioPatch);
  EXPECT_EQ(rows[29].id, ItemId::BcdToSnNum);
  EXPECT_EQ(rows[37].id, ItemId::VersionInfo);
}

// EEPROM index i is eFuse index i for 0-5, i + 1 for 6-27 and i + 2 for 28-35.
TEST(EfuseItemRows, EepromItemsSitWhereTheShiftSays) {
  const std::span<const ItemRow> eeprom = EepromItemRows();
  const std::span<const ItemRow> efuse = EfuseItemRows();
  for (size_t i = 0; i < eeprom.size(); ++i) {
    // For example, 5 stays 5, 6 becomes 7 to step over EEPROM_EN, and 28 becomes 30 because
    // BCD_TO_SN_NUM sits at 29.
    const size_t at = i < 6 ? i : i < 28 ? i + 1 : i + 2;
    EXPECT_EQ(efuse[at].id, eeprom[i].id) << eeprom[i].keyword;
  }
}

struct LookupCase {
  const char* name;
  const char* line;
  // Compared only when unknown is false.
  ItemId expected;
  bool unknown;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << c.name;
}

class EfuseKeywordLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(EfuseKeywordLookup, FindsTheItemALineNames) {
  const LookupCase& c = GetParam();
  const uint8_t index = LookupKeyword(EfuseItemRows(), c.line);
  if (c.unknown) {
    EXPECT_EQ(index, kUnknownKeyword);
    return;
  }
  // Stops here on a failed lookup, since kUnknownKeyword must not be used as an index below.
  ASSERT_NE(index, kUnknownKeyword);
  EXPECT_EQ(EfuseItemRows()[index].id, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, EfuseKeywordLookup,
    ::testing::Values(
        LookupCase{"EepromEnOnlyHere", "EEPROM_EN = 01", ItemId::EepromEn, false},
        LookupCase{"SerialDigits", "BCD_TO_SN_NUM = 1", ItemId::BcdToSnNum, false},
        LookupCase{"GpioPatchIsNoKeyword", "GPIO_PATCH = 01", ItemId::GpioPatch, true},
        LookupCase{"CaseIgnored", "version_info = 1.019", ItemId::VersionInfo, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
