// The eFuse's item table: 38 keywords in a fixed order. The index is the item's place in
// EfuseCfgTable and EfuseNicTable. Compared with the EEPROM's table, EEPROM_EN and
// BCD_TO_SN_NUM exist only here, and the GPIO_PATCH item has no keyword: no CFG line may set
// it, only the LAN-configuration derivation does.
#ifndef PATCH_BASE_EFUSE_ITEMS_H
#define PATCH_BASE_EFUSE_ITEMS_H

#include <cstddef>
#include <span>

#include "patch/base/config_item.h"

inline constexpr size_t kEfuseItemCount = 38;

std::span<const ItemRow> EfuseItemRows();

struct EfuseTable;

// The CFG table (what is to be written) and the NIC table (what the eFuse holds).
ItemTable EfuseCfgItems(EfuseTable& efuse);
ItemTable EfuseNicItems(EfuseTable& efuse);

#endif  // PATCH_BASE_EFUSE_ITEMS_H
