/*
 * Voids eFuse records that clash with the configuration just given to the EEPROM.
 * ClearEepromConflictParaInEfuse parses the eFuse, deals with EEPROM_EN on its own, then takes
 * kRules in order. RowOf turns each rule into a ConflictRow, either because the eFuse holds the
 * item or from the chip and the EEPROM configuration, and RunClears carries out the row's clears.
 * The EEPROM configuration items must be filled before the call, since they decide whether related
 * patch records go as well. The first failing clear ends the run.
 */
#include "patch/flows/eeprom_efuse_conflict.h"

#include <array>

#include "patch/base/eeprom_items.h"
#include "patch/base/efuse_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/efuse/efuse_clear_para.h"
#include "patch/efuse/efuse_nic_items.h"

namespace {

// One address whose records are to be voided; `kind` names the register space it belongs to.
struct Clear {
  uint32_t kind;  // 0: no clear
  uint16_t address;
};

// What one EEPROM item voids in the eFuse: up to three clears, in order.
struct ConflictRow {
  ItemId id;
  const char* text;
  // Filled from the front. Slots left over stay zero, and RunClears passes over them because their
  // kind is 0.
  std::array<Clear, 3> clears;
};

// When a row applies.
enum class Need : uint8_t {
  kEfuseHolds,  // the eFuse holds the item, whatever its value
  kByChip,      // decided from the chip and the EEPROM's configuration
};

// `need` decides the path in RowOf: a kEfuseHolds item needs a case in HeldRow, a kByChip item a
// case in RowOf's own switch. Without one the rule clears nothing.
struct Rule {
  ItemId id;
  Need need;
};

// In the order the EEPROM item table lists them; SPI_FLASH_EN and LAN_WAKE_EN each run once.
constexpr Rule kRules[] = {
    {ItemId::LedSelCfg, Need::kEfuseHolds},       {ItemId::NoRemoteWakeup, Need::kByChip},
    {ItemId::SpiFlashEn, Need::kByChip},          {ItemId::LanWakeEn, Need::kByChip},
    {ItemId::EcmFlowCtrl, Need::kByChip},         {ItemId::GphyFlowCtrl, Need::kEfuseHolds},
    {ItemId::GphyGbcr, Need::kEfuseHolds},        {ItemId::CTapShort, Need::kEfuseHolds},
    {ItemId::DisableU2SusPhy, Need::kEfuseHolds}, {ItemId::MdiSwap, Need::kEfuseHolds},
    {ItemId::TxPolSwap, Need::kEfuseHolds},
};

constexpr uint16_t kEepromEnRegister = 0xE83C;
// Voided along with the NO_REMOTE_WAKEUP setting, but only when the EEPROM turns that item off and
// the IcCode is one that RemoteWakeRow lists.
constexpr uint16_t kRemoteWakePatch = 0xCD00;

// The EEPROM's configured value of `id` is off (an absent item counts as off).
bool CfgOff(IoRequest* context, ItemId id) {
  const ConfigItem* item = FindItem(EepromCfgItems(context->Eeprom), id);
  return item == nullptr || item->Valid == 0 || item->DataLength == 0 || item->Data[0] == 0;
}

bool EfuseHolds(IoRequest* context, ItemId id) {
  return ItemPresent(EfuseNicItems(context->Efuse), id);
}

// The setting's own address depends on the family and is cleared whether the item is on or off.
// The patch address goes in front of it when the item is off: FAMILY_3330 with IcCode 7 then
// clears PLA 0xCD00 and USB 0xD80A, but with the item on just USB 0xD80A. Families not listed get
// no row.
bool RemoteWakeRow(IoRequest* context, const Adapter* adapter, ConflictRow& row) {
  const int32_t ic = context->IcCode;
  row = {ItemId::NoRemoteWakeup, " Clear Efuse: NO_REMOTE_WAKEUP\n", {}};
  size_t n = 0;
  const bool off = CfgOff(context, ItemId::NoRemoteWakeup);
  if (adapter->Family == FAMILY_3320) {
    if (off && ic >= 3 && ic <= 5) {
      row.clears[n++] = {CLR_PARA_PLA, kRemoteWakePatch};
    }
    row.clears[n] = {CLR_PARA_USB, 0xD801};
    return true;
  }
  if (adapter->Family == FAMILY_3330 || adapter->Family == FAMILY_3360) {
    if (off && ic == 7) {
      row.clears[n++] = {CLR_PARA_PLA, kRemoteWakePatch};
    }
    row.clears[n] = {CLR_PARA_USB, 0xD80A};
    return true;
  }
  return false;
}

bool SpiFlashRow(IoRequest* context, const Adapter* adapter, ItemId id, ConflictRow& row) {
  const int32_t ic = context->IcCode;
  // IcCode 10 and 11 are left out before `row` is touched.
  if (ic == 10 || ic == 11) {
    return false;
  }
  row = {id, " Clear Efuse: SPI_FLASH_EN\n", {}};
  size_t n = 0;
  // With SPI_FLASH_EN off on these chips, two USB clears come first and PLA 0xE822 takes the third
  // and last slot. Otherwise n stays 0 and PLA 0xE822 is the only clear. The test reads
  // SPI_FLASH_EN for both rules that lead here.
  if (adapter->Family == FAMILY_3330 && (ic == 6 || ic == 7) &&
      CfgOff(context, ItemId::SpiFlashEn)) {
    row.clears[n++] = {CLR_PARA_USB, 0xD41A};
    row.clears[n++] = {CLR_PARA_USB, 0xC8FA};
  }
  row.clears[n] = {CLR_PARA_PLA, 0xE822};
  return true;
}

bool EcmFlowRow(IoRequest* context, const Adapter* adapter, ConflictRow& row) {
  const int32_t ic = context->IcCode;
  if (adapter->Family != FAMILY_3330 || (ic != 8 && ic != 9)) {
    return false;
  }
  row = {ItemId::EcmFlowCtrl, " Clear Efuse: ECM_FLOW_CTRL\n", {}};
  size_t n = 0;
  // With the item off, USB 0xCFF4 is voided before the setting at 0xCFEE; with it on, the 0xCFF4
  // record is kept.
  if (CfgOff(context, ItemId::EcmFlowCtrl)) {
    row.clears[n++] = {CLR_PARA_USB, 0xCFF4};
  }
  row.clears[n] = {CLR_PARA_USB, 0xCFEE};
  return true;
}

// The rows of the items that clear whenever the eFuse holds them.
bool HeldRow(IoRequest* context, ItemId id, ConflictRow& row) {
  switch (id) {
    case ItemId::LedSelCfg:
      // The only row here whose address varies: 0xDD90 below HwSuppOtpVer 2, 0xDD8A from 2 on.
      row = {
          id,
          " Clear EFuse: LED_SEL_CFG\n",
          {{{CLR_PARA_PLA, static_cast<uint16_t>(context->HwSuppOtpVer < 2 ? 0xDD90 : 0xDD8A)}}}};
      return true;
    case ItemId::GphyFlowCtrl:
      row = {id, " Clear Efuse: GPHY_FLOW_CTRL\n", {{{CLR_PARA_GPHY, 0xA408}}}};
      return true;
    case ItemId::GphyGbcr:
      row = {id, " Clear Efuse: GPHY_GBCR\n", {{{CLR_PARA_GPHY, 0xA412}}}};
      return true;
    case ItemId::CTapShort:
      row = {id, " Clear Efuse: CTAPSHORT\n", {{{CLR_PARA_GPHY, 0xA432}}}};
      return true;
    case ItemId::DisableU2SusPhy:
      row = {id, " Clear Efuse: DISABLE_U2SUSPHY\n", {{{CLR_PARA_USB, 0xB41E}}}};
      return true;
    case ItemId::MdiSwap:
      row = {id, " Clear Efuse: MDISWAP\n", {{{CLR_PARA_USB, 0xD842}}}};
      return true;
    case ItemId::TxPolSwap:
      row = {id, " Clear Efuse: TXPOLSWAP\n", {{{CLR_PARA_USB, 0xD841}}}};
      return true;
    default:
      return false;
  }
}

// The row of `rule` on this chip; false when it clears nothing here.
bool RowOf(IoRequest* context, const Adapter* adapter, const Rule& rule, ConflictRow& row) {
  // These rules ignore the EEPROM's value; an item the eFuse lacks produces neither a message nor
  // a clear.
  if (rule.need == Need::kEfuseHolds) {
    return EfuseHolds(context, rule.id) && HeldRow(context, rule.id, row);
  }
  switch (rule.id) {
    case ItemId::NoRemoteWakeup:
      return RemoteWakeRow(context, adapter, row);
    case ItemId::SpiFlashEn:
    case ItemId::LanWakeEn:
      return SpiFlashRow(context, adapter, rule.id, row);
    case ItemId::EcmFlowCtrl:
      return EcmFlowRow(context, adapter, row);
    default:
      return false;
  }
}

uint32_t RunClears(IoRequest* context, Adapter* adapter, const ConflictRow& row) {
  Report(context, DBG_INFO, 0, "%s", row.text);
  for (const Clear& clear : row.clears) {
    // Stops at the first failure and reports the common clear code in place of the one
    // ClearEfuseRecords returned.
    if (clear.kind != 0 &&
        ClearEfuseRecords(context, adapter, clear.kind, clear.address, false) != 0) {
      return E_PG_EFUSE_CLEAR_PARA;
    }
  }
  return 0;
}

// Needs a valid item whose value is 0. An absent item does not count as off here, unlike in
// CfgOff.
bool EepromEnOff(IoRequest* context) {
  const ConfigItem* item = FindItem(EfuseNicItems(context->Efuse), ItemId::EepromEn);
  return item != nullptr && item->Valid != 0 && item->Data[0] == 0;
}

}  // namespace

uint32_t ClearEepromConflictParaInEfuse(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "ClearEepromConflictParaInEfuse");
  Report(context, DBG_INFO, 0, "---Clear conflict parameter in Efuse---\n");
  // Skipping counts as success and happens before the eFuse is read.
  if (context->Flags.NoEfusePatch != 0) {
    Report(context, DBG_INFO, 0, "#%d Skip ClearEepromConflictParaInEfuse...\n", adapter->NicIndex);
    return 0;
  }
  // Must come before the checks below: EepromEnOff and EfuseHolds read the item table this parse
  // fills.
  if (const uint32_t code = SetEFuseTableFromNicWithoutRepair(context, adapter)) {
    return code;
  }
  // Judged by the value in the eFuse, not by mere presence, so it stands outside kRules. An
  // EEPROM_EN record that is on stays.
  if (EepromEnOff(context)) {
    const ConflictRow row{
        ItemId::EepromEn, " Clear Efuse: EEPROM_EN\n", {{{CLR_PARA_PLA, kEepromEnRegister}}}};
    if (const uint32_t code = RunClears(context, adapter, row)) {
      return code;
    }
  }
  for (const Rule& rule : kRules) {
    ConflictRow row{};
    // False means there is nothing to clear on this chip, not an error.
    if (!RowOf(context, adapter, rule, row)) {
      continue;
    }
    if (const uint32_t code = RunClears(context, adapter, row)) {
      return code;
    }
  }
  return 0;
}
