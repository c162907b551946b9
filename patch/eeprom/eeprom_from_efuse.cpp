/*
 * Fills the EEPROM's CFG table from items already parsed out of the eFuse. Ordinary items are
 * matched by keyword, while the node ID is chosen separately between the two parts. Both NIC
 * tables must be filled before the call.
 */
#include "patch/eeprom/eeprom_from_efuse.h"

#include <cstring>

#include "patch/base/eeprom_items.h"
#include "patch/base/efuse_items.h"
#include "patch/device/op_trace.h"

namespace {

void CopyItem(const ConfigItem& from, ConfigItem& to) {
  KeepItem(to, ItemData(from));
  to.ByteFlags = from.ByteFlags;
}

}  // namespace

uint32_t SetEepromTableFromEfuse(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "SetEepromTableFromEfuse");
  const ItemTable efuse = EfuseNicItems(context->Efuse);
  const ItemTable cfg = EepromCfgItems(context->Eeprom);
  InitItemTable(cfg);
  for (size_t i = 0; i < efuse.items.size(); ++i) {
    const ConfigItem& item = efuse.items[i];
    const char* keyword = efuse.rows[i].keyword;
    // Blank keywords are skipped because they would match any EEPROM row whose keyword is blank
    // too.
    if (item.Valid == 0 || *keyword == '\0' || efuse.rows[i].id == ItemId::NodeId) {
      continue;
    }
    for (size_t j = 0; j < cfg.items.size(); ++j) {
      if (std::strcmp(cfg.rows[j].keyword, keyword) == 0) {
        CopyItem(item, cfg.items[j]);
      }
    }
  }
  const ConfigItem* own = FindItem(EepromNicItems(context->Eeprom), ItemId::NodeId);
  const ConfigItem* fused = FindItem(efuse, ItemId::NodeId);
  // With MacUnchanged set there is no fallback to the eFuse: an invalid EEPROM node ID then leaves
  // the CFG item as initialised.
  const bool useOwn = context->Flags.MacUnchanged != 0 || fused == nullptr || fused->Valid == 0;
  const ConfigItem* node = useOwn ? own : fused;
  if (node != nullptr && node->Valid != 0) {
    CopyItem(*node, *FindItem(cfg, ItemId::NodeId));
  }
  return 0;
}
