/*
 * Compares the valid CFG items with the nic table and counts those that differ. USB identity items
 * are judged against an identity built from the nic table before the loop, the others by length
 * and bytes. The outcome also stays in each item's Changed flag, written through the const cfg
 * table.
 */
#include "patch/autoload/changed_items.h"

#include <algorithm>

#include "patch/autoload/usb_identity.h"
#include "patch/base/command_codes.h"
#include "patch/base/print.h"

namespace {

// A missing, invalid or differently sized nic item counts as different.
bool SameItem(const ConfigItem& cfg, const ConfigItem* nic) {
  return nic != nullptr && nic->Valid != 0 && nic->DataLength == cfg.DataLength &&
         std::ranges::equal(ItemData(cfg), ItemData(*nic));
}

bool SerialNumberMayBeRewritten(const IoRequest& context) {
  return context.Flags.ForceSerialWrite != 0 || context.Command == CMD_COMPARE_EFUSE_EEPROM ||
         context.Command == CMD_COMPARE_CFG;
}

}  // namespace

uint32_t CountChangedItems(IoRequest* context, const ItemTable& cfg, const ItemTable& nic) {
  const uint32_t changed = MarkChangedItems(*context, cfg, nic);
  Report(context, DBG_INFO, 0, "Num Of Chaged Item = 0x%lX\n", static_cast<unsigned long>(changed));
  return changed;
}

uint32_t MarkChangedItems(const IoRequest& context, const ItemTable& cfg, const ItemTable& nic) {
  uint32_t changed = 0;
  const UsbIdentity held = UsbIdentityOf(context, nic);
  for (size_t i = 0; i < cfg.items.size() && i < cfg.rows.size(); ++i) {
    ConfigItem& item = cfg.items[i];
    if (item.Valid == 0) {
      item.Changed = 0;
      continue;
    }
    const ItemId id = cfg.rows[i].id;
    const bool same = UsbIdentityItem(id) ? !UsbIdentityChanged(context, id, item, held)
                                          : SameItem(item, FindItem(nic, id));
    item.Changed = same ? 0 : 1;
    // A serial number already present in nic is left alone unless forced; clearing the flag before
    // the sum keeps it out of the count. Compare commands still report the difference.
    if (item.Changed != 0 && id == ItemId::Sn && !SerialNumberMayBeRewritten(context) &&
        ItemPresent(nic, ItemId::Sn)) {
      item.Changed = 0;
    }
    changed += item.Changed;
  }
  return changed;
}
