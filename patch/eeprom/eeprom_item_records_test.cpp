#include "patch/eeprom/eeprom_item_records.h"

#include <gtest/gtest.h>

namespace KV_UNITY_ID {

// One row per item, in the order of the item identities.
TEST(ItemRecordRows, OneRowPerItemInIdentityOrder) {
  const std::span<const ItemRecordRow> rows = ItemRecordRows();
  ASSERT_EQ(rows.size(), static_cast<size_t>(ItemId::Count));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(static_cast<size_t>(rows[i].id), i);
    const ItemRecordRow& row = rows[i];
    const bool needsTarget =
        row.form != ItemRecordForm::kNone && row.form != ItemRecordForm::kContainer;
    EXPECT_EQ(needsTarget, row.first.address != 0 || row.first.regMap >= 0) << "row " << i;
    EXPECT_LT(row.first.regMap, 9) << "row " << i;
    EXPECT_LT(row.lanCfgVersions, 1u << 4) << "row " << i;
  }
  // The items that only feed others, or are range limits, write nothing.
  for (ItemId id : {ItemId::StartId, ItemId::EndId, ItemId::LanWakeEn, ItemId::Docking,
                    ItemId::LinkCapa, ItemId::SelfPower, ItemId::MacClone}) {
    EXPECT_EQ(ItemRecordRowOf(id).form, ItemRecordForm::kNone) << static_cast<int>(id);
  }
}

}  // namespace KV_UNITY_ID
