/*
 * Checks the default table itself and then the comparison of values with it. The table test looks
 * for repeated or out-of-range items. The parameterised test builds a request context from a
 * family and an IC code, and expects IsItemDefault to give the listed answer.
 */
#include "patch/autoload/item_defaults.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace KV_UNITY_ID {

TEST(ItemDefaultRows, TableSelfCheck) {
  std::set<ItemId> ids;
  for (const ItemDefaultRow& row : ItemDefaultRows()) {
    // The lookup stops at the first row with the item, so a repeated row would never be reached.
    EXPECT_TRUE(ids.insert(row.id).second);
    EXPECT_LT(static_cast<int>(row.id), static_cast<int>(ItemId::Count));
  }
}

struct DefaultCase {
  const char* name;
  int32_t family;
  int32_t icCode;
  ItemId item;
  std::vector<uint8_t> value;
  bool isDefault;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages.
void PrintTo(const DefaultCase& c, std::ostream* out) {
  *out << c.name;
}

class IsItemDefaultTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(IsItemDefaultTest, ComparesWithTheFamilyDefault) {
  const DefaultCase& c = GetParam();
  // Value initialisation clears the remaining fields, so the family and IC code alone decide the
  // result.
  IoRequest context{};
  context.FamilyBits = static_cast<uint32_t>(c.family);
  context.IcCode = c.icCode;
  EXPECT_EQ(IsItemDefault(context, c.item, c.value), c.isDefault);
}

// The CTapShort cases sit on both sides of the IC code range 6 to 9: code 9 has default 0, so a
// value of 1 is not the default, while code 10 has default 1. MdiSwap has no row and so falls back
// to 0, as does a chip with no family bit.
INSTANTIATE_TEST_SUITE_P(
    Families, IsItemDefaultTest,
    ::testing::Values(
        DefaultCase{"Led3320", FAMILY_3320, 3, ItemId::LedSelCfg, {0xA9, 0x0C}, true},
        DefaultCase{"Led3320Other", FAMILY_3320, 3, ItemId::LedSelCfg, {0x0C, 0xA9}, false},
        DefaultCase{"Led3360EightBytes",
                    FAMILY_3360,
                    13,
                    ItemId::LedSelCfg,
                    {0x20, 0x02, 0x08, 0x02, 0x02, 0x02, 0x01, 0x02},
                    true},
        DefaultCase{"Led3360OneByteOff",
                    FAMILY_3360,
                    13,
                    ItemId::LedSelCfg,
                    {0x20, 0x02, 0x08, 0x02, 0x02, 0x02, 0x01, 0x03},
                    false},
        DefaultCase{"LinkCapa3320", FAMILY_3320, 4, ItemId::LinkCapa, {4}, true},
        DefaultCase{"LinkCapa3330", FAMILY_3330, 8, ItemId::LinkCapa, {6}, true},
        DefaultCase{"LinkCapa3330Four", FAMILY_3330, 8, ItemId::LinkCapa, {4}, false},
        DefaultCase{"LpmEn3320", FAMILY_3320, 4, ItemId::LpmEn, {1}, true},
        DefaultCase{"LpmEn3330", FAMILY_3330, 8, ItemId::LpmEn, {0}, true},
        DefaultCase{"CTapShort3330Ic10", FAMILY_3330, 10, ItemId::CTapShort, {1}, true},
        DefaultCase{"CTapShort3330Ic7", FAMILY_3330, 7, ItemId::CTapShort, {0}, true},
        DefaultCase{"CTapShort3330Ic9", FAMILY_3330, 9, ItemId::CTapShort, {1}, false},
        DefaultCase{"TxPolSwap3360", FAMILY_3360, 13, ItemId::TxPolSwap, {0x50}, true},
        DefaultCase{"TxPolSwap3330", FAMILY_3330, 8, ItemId::TxPolSwap, {0x50}, false},
        DefaultCase{"FlagDefaultsToZero", FAMILY_3330, 8, ItemId::MdiSwap, {0}, true},
        DefaultCase{"FlagOn", FAMILY_3330, 8, ItemId::MdiSwap, {1}, false},
        DefaultCase{"UnknownFamilyLinkCapaZero", 0, 0, ItemId::LinkCapa, {0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
