/*
 * Checks the list of copy rows against the EEPROM and eFuse item tables, so that a repeated id or
 * one missing from either table fails here, with its number shown.
 */
#include "patch/efuse/efuse_from_eeprom.h"

#include <gtest/gtest.h>

#include <set>

#include "patch/autoload/eeprom_items.h"
#include "patch/efuse/efuse_items.h"

namespace {

// Every row names an item both tables have, once.
TEST(EfuseFromEepromRows, NameItemsOfBothTablesOnce) {
  std::set<ItemId> seen;
  for (const CopyRow& row : EfuseFromEepromRows()) {
    SCOPED_TRACE(static_cast<int>(row.id));
    EXPECT_TRUE(seen.insert(row.id).second);
    EXPECT_NE(ItemIndex(EepromItemRows(), row.id), kUnknownKeyword);
    EXPECT_NE(ItemIndex(EfuseItemRows(), row.id), kUnknownKeyword);
  }
}

}  // namespace
