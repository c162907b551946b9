/*
 * Goes through the configuration items and, for each one both valid and changed, voids the eFuse
 * records listed for it. ConflictOf turns the item and chip into a row of clears, and
 * ClearEfuseConflict passes these one by one to ClearEfuseRecords, ending at the first failure.
 */
#include "patch/efuse/efuse_conflict.h"

#include "patch/base/efuse_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_clear_para.h"

namespace {

struct Clear {
  uint32_t kind;
  uint16_t address;
};

// Up to three clears per item, in order; a zero kind ends the list.
struct ConflictRow {
  ItemId id;
  const char* text;
  std::array<Clear, 3> clears;
};

// An item without data counts as off, just like one whose first byte is 0.
bool On(const ConfigItem& item) {
  return item.DataLength > 0 && item.Data[0] != 0;
}

bool Gigabit(const Adapter& adapter) {
  return adapter.Family == FAMILY_3330;
}

// What the changed item `id` supersedes on this chip; false when it clears nothing here.
bool ConflictOf(const IoRequest& c, const Adapter& a, ItemId id, const ConfigItem& item,
                const ItemTable& cfg, ConflictRow& row) {
  const int32_t ic = c.IcCode;
  switch (id) {
    case ItemId::EepromEn:
      row = {id, " Clear Efuse: EEPROM_EN\n", {{{CLR_PARA_PLA, 0xE83C}}}};
      return true;
    case ItemId::LedSelCfg:
      row = {id,
             " Clear Efuse: LED_SEL_CFG\n",
             {{{CLR_PARA_PLA, static_cast<uint16_t>(c.HwSuppOtpVer < 2 ? 0xDD90 : 0xDD8A)}}}};
      return true;
    case ItemId::NoRemoteWakeup: {
      // Chip codes 3, 4, 5 and 7 pass; on the others the item clears nothing.
      if (!((ic >= 3 && ic <= 5) || ic == 7)) {
        return false;
      }
      row = {id, " Clear Efuse: NO_REMOTE_WAKEUP\n", {}};
      size_t n = 0;
      // Turning the item off adds the PLA clear in slot 0 and moves the USB one to slot 1; turned
      // on, the USB clear takes slot 0.
      if (!On(item)) {
        row.clears[n++] = {CLR_PARA_PLA, 0xCD00};
      }
      row.clears[n] = {CLR_PARA_USB, c.RegMap[6]};
      return true;
    }
    case ItemId::SpiFlashEn:
    case ItemId::LanWakeEn: {
      if (ic == 10 || ic == 11) {
        return false;
      }
      row = {id, " Clear Efuse: SPI_FLASH_EN\n", {}};
      size_t n = 0;
      // Both items share this row, so the SPI flash state is looked up in the table whichever of
      // them changed. A missing or invalid SPI item does not count as off.
      const ConfigItem* spi = FindItem(cfg, ItemId::SpiFlashEn);
      const bool spiOff = spi != nullptr && spi->Valid != 0 && !On(*spi);
      if (Gigabit(a) && (ic == 6 || ic == 7) && spiOff) {
        row.clears[n++] = {CLR_PARA_USB, 0xD41A};
        row.clears[n++] = {CLR_PARA_USB, 0xC8FA};
      }
      // After the two USB clears this is the third and last slot of the array.
      row.clears[n] = {CLR_PARA_PLA, 0xE822};
      return true;
    }
    case ItemId::EcmFlowCtrl: {
      if (!Gigabit(a) || (ic != 8 && ic != 9)) {
        return false;
      }
      row = {id, " Clear Efuse: ECM_FLOW_CTRL\n", {}};
      size_t n = 0;
      if (!On(item)) {
        row.clears[n++] = {CLR_PARA_USB, 0xCFF4};
      }
      row.clears[n] = {CLR_PARA_USB, 0xCFEE};
      return true;
    }
    case ItemId::GphyFlowCtrl:
      row = {id, " Clear Efuse: GPHY_FLOW_CTRL\n", {{{CLR_PARA_GPHY, 0xA408}}}};
      return true;
    case ItemId::GphyGbcr:
      row = {id, " Clear Efuse: EFUSE_GPHY_GBCR\n", {{{CLR_PARA_GPHY, 0xA412}}}};
      return true;
    case ItemId::CTapShort:
      row = {id, " Clear Efuse: EFUSE_CTAPSHORT\n", {{{CLR_PARA_GPHY, 0xA432}}}};
      return true;
    default:
      return false;
  }
}

}  // namespace

uint32_t ClearEfuseConflict(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_INFO, 0, "---Clear conflict parameter in Efuse---\n");
  const ItemTable cfg = EfuseCfgItems(context->Efuse);
  for (size_t i = 0; i < cfg.items.size(); ++i) {
    const ConfigItem& item = cfg.items[i];
    // Zeroed for each item, so slots that ConflictOf leaves unset keep kind 0 and are skipped
    // below.
    ConflictRow row{};
    if (item.Valid == 0 || item.Changed == 0 ||
        !ConflictOf(*context, *adapter, cfg.rows[i].id, item, cfg, row)) {
      continue;
    }
    Report(context, DBG_INFO, 0, "%s", row.text);
    for (const Clear& clear : row.clears) {
      // With `anyAddress` false, records of the same kind at other addresses stay. The specific
      // failure code is replaced by a single one for the caller.
      if (clear.kind != 0 &&
          ClearEfuseRecords(context, adapter, clear.kind, clear.address, false) != 0) {
        return E_PG_EFUSE_CLEAR_PARA;
      }
    }
  }
  return 0;
}
