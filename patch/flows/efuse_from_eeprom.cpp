/*
 * Fills the eFuse configuration table from a parsed EEPROM, so that the run has the same kind of
 * table a CFG file would give it. SetEFuseTableFromEeprom parses the EEPROM first and then makes
 * three passes over the tables: plain items by the copy rows, the node ID from the medium the run
 * asks for, and the feature bits. The last pass reads the feature byte the first one copied, so
 * their order matters.
 */
#include "patch/flows/efuse_from_eeprom.h"

#include <algorithm>

#include "patch/autoload/lan_cfg_check.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/efuse_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/flows/pg_eeprom.h"

namespace {

// clang-format off
constexpr CopyRow kCopyRows[] = {
    {ItemId::NodeId, CopiedBytes::kNone},       {ItemId::StartId, CopiedBytes::kNone},
    {ItemId::EndId, CopiedBytes::kNone},        {ItemId::GpioPatch, CopiedBytes::kNone},
    {ItemId::Docking, CopiedBytes::kNone},      {ItemId::SelfPower, CopiedBytes::kNone},
    {ItemId::MacClone, CopiedBytes::kNone},     {ItemId::Vid, CopiedBytes::kAll},
    {ItemId::Pid, CopiedBytes::kAll},           {ItemId::Manufacture, CopiedBytes::kAll},
    {ItemId::Product, CopiedBytes::kAll},       {ItemId::Sn, CopiedBytes::kAll},
    {ItemId::BcdDevice, CopiedBytes::kAll},     {ItemId::LedSelCfg, CopiedBytes::kTwo},
    {ItemId::GphyFlowCtrl, CopiedBytes::kTwo},  {ItemId::GphyGbcr, CopiedBytes::kTwo},
    {ItemId::CTapShort, CopiedBytes::kTwo},     {ItemId::MacAsSn, CopiedBytes::kTwo},
    {ItemId::VersionInfo, CopiedBytes::kFour},
};
// clang-format on

CopiedBytes CopiedOf(ItemId id) {
  for (const CopyRow& row : kCopyRows) {
    if (row.id == id) {
      return row.bytes;
    }
  }
  // An item longer than one byte needs a row of its own, or the rest of it is dropped without a
  // message.
  return CopiedBytes::kFirst;
}

// Only kAll follows the length the parse found; kTwo and kFour take their fixed count whatever
// DataLength says.
size_t LengthOf(CopiedBytes bytes, const ConfigItem& item) {
  switch (bytes) {
    case CopiedBytes::kNone:
      return 0;
    case CopiedBytes::kAll:
      return item.DataLength;
    case CopiedBytes::kTwo:
      return 2;
    case CopiedBytes::kFour:
      return 4;
    case CopiedBytes::kFirst:
      break;
  }
  return 1;
}

void CopyItems(const ItemTable& eeprom, const ItemTable& efuse) {
  // The items and rows of a table run in parallel: rows[i] names what items[i] holds.
  for (size_t i = 0; i < eeprom.items.size(); ++i) {
    const ConfigItem& from = eeprom.items[i];
    const ItemId id = eeprom.rows[i].id;
    ConfigItem* to = FindItem(efuse, id);
    const size_t length = LengthOf(CopiedOf(id), from);
    // An item is passed over when the EEPROM does not hold it, the eFuse table has no place for
    // it, or its row says kNone because another pass deals with it or it is not wanted. Its eFuse
    // entry then stays as it was.
    if (from.Valid == 0 || to == nullptr || length == 0) {
      continue;
    }
    // The length must not exceed the size of Data, as first() requires.
    KeepItem(*to, std::span(from.Data).first(length));
  }
}

void CopyNodeId(IoRequest* context, const ItemTable& eeprom, const ItemTable& efuse) {
  const ConfigItem* source = context->Flags.MacUnchanged != 0
                                 ? FindItem(EfuseNicItems(context->Efuse), ItemId::NodeId)
                                 : FindItem(eeprom, ItemId::NodeId);
  // Without a valid source the entry is left alone. There is no fallback to the other medium, so
  // /manchg on an eFuse without a node ID does not pick up the EEPROM's.
  if (source != nullptr && source->Valid != 0) {
    KeepItem(*FindItem(efuse, ItemId::NodeId), ItemData(*source));
  }
}

// DOCKING, SELF_POWER and MAC_CLONE are bits of SW_FEATURE.
void DeriveFeatureBits(const Adapter* adapter, const ItemTable& efuse) {
  // This reads the eFuse table, not the EEPROM's, and so depends on CopyItems having run.
  const ConfigItem* feature = FindItem(efuse, ItemId::SwFeature);
  if (feature == nullptr || feature->Valid == 0) {
    return;
  }
  const bool gigabit = adapter->Family == FAMILY_3330;
  const uint8_t bits = feature->Data[0];
  const struct {
    ItemId id;
    int bit;
  } derived[] = {{ItemId::Docking, gigabit ? 2 : 0},
                 {ItemId::SelfPower, 1},
                 {ItemId::MacClone, gigabit ? 0 : 2}};
  // A cleared bit is stored as 0 and not skipped. With a feature byte of 0x04 the 3330 family gets
  // docking 1 and MAC clone 0, the others docking 0 and MAC clone 1; self power is 0 for both.
  for (const auto& d : derived) {
    KeepItemByte(*FindItem(efuse, d.id), static_cast<uint8_t>((bits >> d.bit) & 1));
  }
}

}  // namespace

std::span<const CopyRow> EfuseFromEepromRows() {
  return kCopyRows;
}

uint32_t SetEFuseTableFromEeprom(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "SetEFuseTableFromEeprom");
  if (context->Eeprom.HwSuppEeprom < 1 || context->Eeprom.Present == 0) {
    Report(context, DBG_INFO, kColorRed, "EEPROM does not exist!!!\n");
    return E_PG_EEPROM_NOT_SUPPORT;
  }
  // A failed parse returns before the configuration table is touched.
  if (const uint32_t code = SetEepromOtpTable(context, adapter)) {
    return code;
  }
  const ItemTable eeprom = EepromNicItems(context->Eeprom);
  const ItemTable efuse = EfuseCfgItems(context->Efuse);
  CopyItems(eeprom, efuse);
  CopyNodeId(context, eeprom, efuse);
  DeriveFeatureBits(adapter, efuse);
  if (context->LanCfgVal != 0 || context->LanCfgClrVal != 0) {
    return CheckLanCfg(context, adapter);
  }
  return 0;
}
