/*
 * Voids single LAN feature records in the eFuse and works out which of them a new LAN
 * configuration makes necessary to void. The two halves meet in bit masks: SetEfuseClearLanCfg
 * compares LanCfgVal with the parsed item table and adds bits to LanCfgClrVal, without touching
 * the chip, while EfuseClearLanCfgProc takes such a mask and calls the clear functions. Each of
 * these checks the chip's LAN configuration version, looks for the record and voids it only if it
 * is there. The item table must be filled before SetEfuseClearLanCfg runs.
 */
#include "patch/efuse/efuse_lan_clear.h"

#include "patch/autoload/lan_cfg_check.h"
#include "patch/autoload/record_kind.h"
#include "patch/base/efuse_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/efuse/efuse_clear_para.h"
#include "patch/efuse/efuse_presence.h"

namespace {

constexpr uint16_t kLanDisableUsb = 0xD802;
constexpr uint16_t kLanDisablePla = 0xDC26;
constexpr uint16_t kLinkOkPla = 0xE85B;
constexpr uint16_t kLanWakePla = 0xE822;

// 0 or the failed read's code.
uint32_t Present(IoRequest* context, Adapter* adapter, RecordKind kind, uint16_t address,
                 uint8_t data, bool& present) {
  return EfuseRecordPresent(context, adapter, kind, address, &data, 1, present);
}

// Reduces the outcome to yes or no; the detailed code is dropped, and the callers return
// E_PG_EFUSE_CLEAR_PARA instead.
bool Cleared(IoRequest* context, Adapter* adapter, uint32_t kind, uint16_t address) {
  return ClearEfuseRecords(context, adapter, kind, address, false) == 0;
}

// Reads the parsed item table, not the chip. A record that is present but holds 0 in its first
// byte counts as off, just like a missing one.
bool NicOn(IoRequest* context, ItemId id) {
  const ConfigItem* item = FindItem(EfuseNicItems(context->Efuse), id);
  return item != nullptr && item->Valid != 0 && item->DataLength > 0 && item->Data[0] != 0;
}

}  // namespace

uint32_t EfuseClearLanDisable(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_INFO, 0, "Efuse Clear Lan Cfg disable Lan\n");
  const uint8_t version = context->HwSuppLanCfgVer;
  // Versions 1 and 3 keep LAN disable in a USB record with value 0x01, version 2 in a PLA record
  // with value 0x02. Kind, address, value and clear parameter all follow from this flag and must
  // stay matched.
  const bool usb = version == 1 || version == 3;
  if (!usb && version != 2) {
    Report(context, DBG_INFO, kColorRed, "Write clear LAN disable Failed\n");
    return E_PG_EFUSE_LAN_CFG_ERROR;
  }
  const RecordKind kind = usb ? RecordKind::UsbAccess : RecordKind::PlaAccess;
  const uint16_t address = usb ? kLanDisableUsb : kLanDisablePla;
  bool present = false;
  if (const uint32_t code = Present(context, adapter, kind, address, usb ? 0x01 : 0x02, present)) {
    Report(context, DBG_INFO, kColorRed, "Write clear LAN disable Failed\n");
    return code;
  }
  // Nothing to void is a success, so a repeated clear does no harm to the result.
  if (!present) {
    return 0;
  }
  if (!Cleared(context, adapter, usb ? CLR_PARA_USB : CLR_PARA_PLA, address)) {
    Report(context, DBG_INFO, kColorRed, "Write clear LAN disable Failed\n");
    return E_PG_EFUSE_CLEAR_PARA;
  }
  return 0;
}

uint32_t EfuseClearLinkOk(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_INFO, 0, "Efuse Clear Lan Cfg Link Ok\n");
  const uint8_t version = context->HwSuppLanCfgVer;
  // Unlike LAN disable, link OK has the same PLA address and value in all three versions, so only
  // the range matters.
  if (version < 1 || version > 3) {
    Report(context, DBG_INFO, 0, "Efuse Clear Lan Cfg Link Ok Failed !!!\n");
    return E_PG_EFUSE_LAN_CFG_ERROR;
  }
  bool present = false;
  if (const uint32_t code =
          Present(context, adapter, RecordKind::PlaAccess, kLinkOkPla, 0x02, present)) {
    Report(context, DBG_INFO, kColorRed, "Write clear Link Ok Failed\n");
    return code;
  }
  if (!present) {
    return 0;
  }
  if (!Cleared(context, adapter, CLR_PARA_PLA, kLinkOkPla)) {
    Report(context, DBG_INFO, kColorRed, "Write clear Link Ok Failed\n");
    return E_PG_EFUSE_CLEAR_PARA;
  }
  return 0;
}

uint32_t EfuseClearLanWake(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_INFO, 0, "Efuse Clear Lan Cfg Lan Wake Enable\n");
  constexpr const char* kFailed = "Efuse Clear Lan Cfg Lan Wake Enable Failed !!!\n";
  if (context->HwSuppLanCfgVer != 2) {
    Report(context, DBG_INFO, kColorRed, "%s", kFailed);
    return E_PG_EFUSE_LAN_CFG_ERROR;
  }
  bool any = false;
  // The record may hold one of several values, so each is searched for in turn. 0x00 is among
  // them: a record with that value is voided too.
  for (const uint8_t value : {0x08, 0x00, 0x0A, 0x02}) {
    // Leaves before the next search can overwrite `any`, which would lose the hit.
    if (any) {
      break;
    }
    if (const uint32_t code =
            Present(context, adapter, RecordKind::PlaAccess, kLanWakePla, value, any)) {
      Report(context, DBG_INFO, kColorRed, "%s", kFailed);
      return code;
    }
  }
  if (!any) {
    return 0;
  }
  // The clear goes by kind and address alone, so it does not matter which of the values was found.
  if (!Cleared(context, adapter, CLR_PARA_PLA, kLanWakePla)) {
    Report(context, DBG_INFO, kColorRed, "%s", kFailed);
    return E_PG_EFUSE_CLEAR_PARA;
  }
  return 0;
}

// Runs the clears in a fixed order and stops at the first failure; records voided before it stay
// voided. With bits 0x5, LAN disable goes first and link OK follows only if that returned 0.
uint32_t EfuseClearLanCfgProc(IoRequest* context, Adapter* adapter, uint32_t bits) {
  OpTrace trace(context, adapter, "EfuseClearLanCfgProc");
  uint32_t result = 0;
  if ((bits & kLanCfgLanDisable) != 0) {
    result = EfuseClearLanDisable(context, adapter);
  }
  // Both bits lead to the one LAN wake record, so a mask with both set still clears it once.
  if (result == 0 && (bits & (kLanCfgSpiFlashEn | kLanCfgLanWake)) != 0) {
    result = EfuseClearLanWake(context, adapter);
  }
  if (result == 0 && (bits & kLanCfgLinkOk) != 0) {
    result = EfuseClearLinkOk(context, adapter);
  }
  if (result != 0) {
    Report(context, DBG_INFO, kColorRed, "#%d Clear LAN CFG Failed!!!\n", adapter->NicIndex);
  }
  return result;
}

// Only marks what should go. Versions other than 1 and 2 add no bits, and the result is 0 in each
// case.
uint32_t SetEfuseClearLanCfg(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "SetEfuseClearLanCfg");
  const uint32_t on = context->LanCfgVal;
  uint32_t clear = 0;
  if (context->HwSuppLanCfgVer == 1) {
    // In version 1, LAN disable and link OK exclude each other: turning one on marks the other if
    // the chip has it on. LanCfgVal 1 with link OK held gives clear bit 2, the value 4.
    if ((on & kLanCfgLanDisable) != 0 && NicOn(context, ItemId::LinkOk)) {
      clear |= kLanCfgLinkOk;
    }
    if ((on & kLanCfgLinkOk) != 0 && NicOn(context, ItemId::LanDis)) {
      clear |= kLanCfgLanDisable;
    }
  } else if (context->HwSuppLanCfgVer == 2) {
    const uint32_t any = kLanCfgLanDisable | kLanCfgLinkOk | kLanCfgSpiFlashEn;
    // Any of the three features displaces LAN wake, but only up to packaging version 3.
    if ((on & any) != 0 && context->ChipPackagingVer <= 3 && NicOn(context, ItemId::LanWakeEn)) {
      clear |= kLanCfgLanWake;
    }
    // From here on each of the three features marks the other two, where the chip has them on.
    if ((on & kLanCfgLanDisable) != 0) {
      clear |= NicOn(context, ItemId::LinkOk) ? kLanCfgLinkOk : 0;
      clear |= NicOn(context, ItemId::SpiFlashEn) ? kLanCfgSpiFlashEn : 0;
    }
    if ((on & kLanCfgLinkOk) != 0) {
      clear |= NicOn(context, ItemId::LanDis) ? kLanCfgLanDisable : 0;
      clear |= NicOn(context, ItemId::SpiFlashEn) ? kLanCfgSpiFlashEn : 0;
    }
    if ((on & kLanCfgSpiFlashEn) != 0) {
      clear |= NicOn(context, ItemId::LanDis) ? kLanCfgLanDisable : 0;
      clear |= NicOn(context, ItemId::LinkOk) ? kLanCfgLinkOk : 0;
    }
  }
  Report(context, DBG_TRACE, 0, "#%d ClrFlag = %X\n", adapter->NicIndex, clear);
  // Added to the mask, so clear bits that were requested earlier survive.
  context->LanCfgClrVal |= clear;
  return 0;
}
