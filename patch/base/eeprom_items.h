// The EEPROM's item table: 36 keywords in a fixed order. The index is the item's place in
// EepromCfgTable and EepromNicTable; a line beginning with LAN_DIS_EEP_TYPE selects LAN_DIS,
// which comes first (keywords match by prefix in this order).
#ifndef PATCH_BASE_EEPROM_ITEMS_H
#define PATCH_BASE_EEPROM_ITEMS_H

#include <cstddef>
#include <span>

#include "patch/base/config_item.h"

inline constexpr size_t kEepromItemCount = 36;

std::span<const ItemRow> EepromItemRows();

struct EepromTable;

// The CFG table (what is to be written) and the NIC table (what the content holds).
ItemTable EepromCfgItems(EepromTable& eeprom);
ItemTable EepromNicItems(EepromTable& eeprom);

#endif  // PATCH_BASE_EEPROM_ITEMS_H
