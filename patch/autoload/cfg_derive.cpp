/*
 * Completes the items gathered from a CFG file: some are built from others, and those the chip or
 * its profile does not take are dropped. The steps change state.cfg, consult state.nic for what
 * the chip holds now, and take flags, capabilities and LAN bits from the context, where some also
 * leave results. DeriveCfgItems runs them in a fixed order, because later steps read what earlier
 * ones kept or dropped, and stops at the first nonzero code. Work that differs between media goes
 * through the hooks of state.medium.
 */
#include "patch/autoload/cfg_derive.h"

#include <array>

#include "patch/autoload/lan_cfg_check.h"
#include "patch/autoload/serial_number.h"
#include "patch/autoload/usb_mailbox.h"
#include "patch/autoload/version_record.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/guarded_access.h"
#include "patch/device/node_id_registers.h"
#include "patch/device/register_type.h"

namespace {

constexpr uint16_t kGbcrGigabit = 0x0200;
constexpr uint16_t kGbcrNoGigabit = 0x0000;
constexpr uint16_t kFlowCtrlDefault = 0x01E1;
constexpr uint16_t kFlowCtrl100Only = 0x0061;

// The result can be null; Keep, KeepWord and Drop then do nothing and report nothing.
ConfigItem* Cfg(CfgReadState& state, ItemId id) {
  return FindItem(state.cfg, id);
}

bool Kept(CfgReadState& state, ItemId id) {
  return ItemPresent(state.cfg, id);
}

// Stricter than Kept: an item the file sets to 0 is kept but not on. Features depends on that
// difference.
bool KeptOn(CfgReadState& state, ItemId id) {
  const ConfigItem* item = Cfg(state, id);
  return item != nullptr && item->Valid != 0 && item->DataLength > 0 && item->Data[0] != 0;
}

// The same test as KeptOn, but on the items of the chip instead of those of the file.
bool NicOn(CfgReadState& state, ItemId id) {
  const ConfigItem* item = FindItem(state.nic, id);
  return item != nullptr && item->Valid != 0 && item->DataLength > 0 && item->Data[0] != 0;
}

void Keep(CfgReadState& state, ItemId id, uint8_t value) {
  if (ConfigItem* item = Cfg(state, id)) {
    KeepItemByte(*item, value);
  }
}

void KeepWord(CfgReadState& state, ItemId id, uint16_t value) {
  if (ConfigItem* item = Cfg(state, id)) {
    KeepItemWord(*item, value);
  }
}

void Drop(CfgReadState& state, ItemId id) {
  if (ConfigItem* item = Cfg(state, id)) {
    DropItem(*item);
  }
}

bool Gigabit(const IoRequest& context) {
  return (context.FamilyBits & FAMILY_3330) != 0;
}

void VersionInfo(IoRequest* context, CfgReadState& state) {
  if (context->HwSuppUsbAccess == 0) {
    if (ConfigItem* item = Cfg(state, ItemId::VersionInfo)) {
      KeepItem(*item, kVersionRecordData);
    }
  }
}

// The six bytes are collected in a local array and stored only after the last read succeeds, so a
// failed read leaves the node ID item and CfgNodeIdLine as they were.
uint32_t LiveNodeId(IoRequest* context, Adapter* adapter, CfgReadState& state) {
  if (context->Flags.MacFromNic == 0) {
    return 0;
  }
  std::array<uint8_t, 6> nodeId{};
  for (size_t i = 0; i < nodeId.size(); ++i) {
    const auto address = static_cast<uint16_t>(kNodeIdRegister + i);
    if (ReadRegByte(context, adapter, REG_PLA, address, nodeId[i]) == 0) {
      // Programming a node ID that was never read would hand out garbage.
      Report(context, DBG_ALWAYS, kColorRed, "#%d Read NIC MAC Address Failed !!!\n",
             adapter->NicIndex);
      return E_PG_OBTAIN_NIC_INFO_ERROR;
    }
  }
  if (ConfigItem* item = Cfg(state, ItemId::NodeId)) {
    KeepItem(*item, nodeId);
  }
  // The adapter's own address: the file handed nothing out.
  context->CfgNodeIdLine = 0;
  return 0;
}

// The value a USB identity item holds, in either form (bytes 0-1 of the mailbox record, or
// bytes 2-3 for a PID alone).
uint16_t UsbIdValue(const ConfigItem& item, ItemId id, bool mailbox) {
  const size_t at = mailbox && id == ItemId::Pid ? 2 : 0;
  // The low byte comes first: bytes 0x34, 0x12 give 0x1234.
  return static_cast<uint16_t>(item.Data[at] | item.Data[at + 1] << 8);
}

// Needs both IDs; with only one of them the items stay as they are. The merged record takes the
// place of the VID, and the separate PID is dropped.
void MergeMailbox(IoRequest* context, CfgReadState& state) {
  if (context->UsbIdViaMailbox == 0 || !Kept(state, ItemId::Vid) || !Kept(state, ItemId::Pid)) {
    return;
  }
  ConfigItem& vid = *Cfg(state, ItemId::Vid);
  const uint16_t pid = UsbIdValue(*Cfg(state, ItemId::Pid), ItemId::Pid, true);
  KeepItem(vid, MailboxVidPid(UsbIdValue(vid, ItemId::Vid, true), pid));
  Drop(state, ItemId::Pid);
}

// MAC_CLONE and DOCKING are settled first because SW_FEATURE is built from what is left of them.
// With docking and self power on and no clone, the 3330 family gets 0x04 | 0x02 = 0x06 and the
// others 0x01 | 0x02 = 0x03.
void Features(IoRequest* context, CfgReadState& state) {
  if (context->ProfileFlagAd != 0) {
    Keep(state, ItemId::MacClone, 1);
  } else if (context->ProfileFlagD == 0) {
    Drop(state, ItemId::MacClone);
  }
  if (context->ProfileFlagA == 0) {
    Drop(state, ItemId::Docking);
  }
  const bool gigabit = Gigabit(*context);
  uint8_t feature = 0;
  bool any = false;
  // An item kept with value 0 adds no bit but still sets any, so SW_FEATURE is then stored as 0
  // instead of being dropped.
  auto take = [&](ItemId id, uint8_t bit) {
    if (Kept(state, id)) {
      any = true;
      feature = static_cast<uint8_t>(feature | (KeptOn(state, id) ? bit : 0));
    }
  };
  take(ItemId::Docking, gigabit ? 0x04 : 0x01);
  take(ItemId::SelfPower, 0x02);
  take(ItemId::MacClone, gigabit ? 0x01 : 0x04);
  // Marks the one direction the file asked for; without a SELF_POWER item neither field is
  // touched.
  if (Kept(state, ItemId::SelfPower)) {
    (KeptOn(state, ItemId::SelfPower) ? context->SelfPowerOn : context->SelfPowerOff) = 1;
  }
  if (any) {
    Keep(state, ItemId::SwFeature, feature);
  } else {
    Drop(state, ItemId::SwFeature);
  }
}

// Turns the capability into PHY words. 6 stores the gigabit word for every family, while 4 and 2
// store the word without gigabit only for the 3330 family. Values other than 2, 4 and 6 change
// nothing.
void LinkCapability(IoRequest* context, CfgReadState& state) {
  if (!Kept(state, ItemId::LinkCapa)) {
    return;
  }
  const uint8_t capability = Cfg(state, ItemId::LinkCapa)->Data[0];
  const bool gigabit = Gigabit(*context);
  if (capability == 6 || capability == 4) {
    if (capability == 6) {
      KeepWord(state, ItemId::GphyGbcr, kGbcrGigabit);
    } else if (gigabit) {
      KeepWord(state, ItemId::GphyGbcr, kGbcrNoGigabit);
    }
    // A flow-control value already kept wins over the default.
    if (!Kept(state, ItemId::GphyFlowCtrl)) {
      KeepWord(state, ItemId::GphyFlowCtrl, kFlowCtrlDefault);
    }
    return;
  }
  if (capability != 2) {
    return;
  }
  if (gigabit) {
    KeepWord(state, ItemId::GphyGbcr, kGbcrNoGigabit);
  }
  if (ConfigItem* flow = Cfg(state, ItemId::GphyFlowCtrl); flow != nullptr && flow->Valid != 0) {
    // Data[1] is the high byte. 0x0DE1 becomes 0x0C61, and 0x01E1 becomes 0x0061: the low byte is
    // replaced in every case.
    const uint8_t high = flow->Data[1] == 0x0D ? 0x0C : 0x00;
    KeepItemWord(*flow, static_cast<uint16_t>(high << 8 | 0x61));
  } else {
    KeepWord(state, ItemId::GphyFlowCtrl, kFlowCtrl100Only);
  }
}

void StoreBcd(IoRequest* context, CfgReadState& state, uint16_t bcd) {
  if (ConfigItem* item = Cfg(state, ItemId::BcdDevice)) {
    if (context->UsbIdViaMailbox != 0) {
      KeepItem(*item, MailboxBcd(bcd));
    } else {
      KeepItemWord(*item, bcd);
    }
  }
}

// A value already kept wins; otherwise only two groups of products get a fixed one. Must run
// before SerialNumber, which may build its prefix from this item.
void BcdDevice(IoRequest* context, CfgReadState& state) {
  if (Kept(state, ItemId::BcdDevice)) {
    return;
  }
  const int32_t ic = context->IcCode;
  const int32_t product = context->ProductIndex;
  if ((ic == 10 || ic == 11) && product >= 22 && product <= 24) {
    StoreBcd(context, state, 0x3104);
  } else if ((ic == 13 || ic == 14) && product == 29) {
    StoreBcd(context, state, 0x3004);
  }
}

// The value about to be programmed comes first, then the one on the chip, then the default of the
// context.
uint16_t SerialPrefixBcd(const IoRequest& context, CfgReadState& state) {
  if (const ConfigItem* kept = Cfg(state, ItemId::BcdDevice); kept && kept->Valid != 0) {
    return ItemWord(*kept);
  }
  if (const ConfigItem* chip = FindItem(state.nic, ItemId::BcdDevice); chip && chip->Valid != 0) {
    return ItemWord(*chip);
  }
  return context.DefaultBcdDevice;
}

// With MacAssign on IC codes 8 to 11, a marker word is stored and the serial number keeps its
// prefix. Otherwise the prefix is set from version 3 on, if there is a serial number. The medium's
// hook is optional and is skipped too when HwSuppSnVer is 0.
void SerialNumber(IoRequest* context, Adapter* adapter, CfgReadState& state) {
  if (context->HwSuppSnVer == 0) {
    return;
  }
  const int32_t ic = context->IcCode;
  if (context->Flags.MacAssign != 0 && ic >= 8 && ic <= 11) {
    KeepWord(state, ItemId::MacAsSn, ic == 8 ? 0xBEEF : 0xFEEF);
  } else if (context->HwSuppSnVer >= 3 && Kept(state, ItemId::Sn)) {
    SetSerialNumberPrefix(*Cfg(state, ItemId::Sn), SerialPrefixBcd(*context, state));
  }
  if (state.medium->afterSerialNumber != nullptr) {
    state.medium->afterSerialNumber(context, adapter, state);
  }
}

// A request by flag decides alone: kept if the chip supports it, dropped if not. Without a
// request, the file's item survives only when ProfileFlagB is set.
void AppleLightning(IoRequest* context, CfgReadState& state) {
  if (context->HwSuppFeatureVer == 0) {
    Drop(state, ItemId::AppleLightning);
  } else if (context->Flags.Aplitn != 0 && context->HwSuppAppleLightning != 0) {
    Keep(state, ItemId::AppleLightning, 1);
  } else if (context->Flags.Aplitn != 0 || context->ProfileFlagB == 0) {
    Drop(state, ItemId::AppleLightning);
  }
}

// Stored even when both sources are off or absent, as 0; both on give 0x0A.
void SpiFlashLanWake(IoRequest* context, CfgReadState& state) {
  if (context->IcCode != 13 && context->IcCode != 14) {
    return;
  }
  uint8_t value = 0;
  value = static_cast<uint8_t>(value | (KeptOn(state, ItemId::SpiFlashEn) ? 0x08 : 0));
  value = static_cast<uint8_t>(value | (KeptOn(state, ItemId::LanWakeEn) ? 0x02 : 0));
  Keep(state, ItemId::SpiFlashLanWakeEn, value);
}

void UsbAccessOnly(IoRequest* context, CfgReadState& state) {
  if (context->HwSuppUsbAccess == 0) {
    return;
  }
  // items and rows are matched by index, so the loop stops at the shorter one. Items built by
  // earlier steps are dropped here as well.
  for (size_t i = 0; i < state.cfg.items.size() && i < state.cfg.rows.size(); ++i) {
    const ItemId id = state.cfg.rows[i].id;
    if (id != ItemId::Vid && id != ItemId::Pid && id != ItemId::VersionInfo) {
      DropItem(state.cfg.items[i]);
    }
  }
  // Must follow the loop, which would otherwise drop the zero node ID again.
  if (state.medium->usbAccessKeepsZeroNodeId) {
    if (ConfigItem* item = Cfg(state, ItemId::NodeId)) {
      KeepItem(*item, std::array<uint8_t, 6>{});
    }
  }
  // Neither value is the file's any more.
  context->CfgNodeIdLine = 0;
  context->CfgSerialLine = 0;
}

}  // namespace

// On a nonzero result the steps already run are not undone, so the items are only partly derived.
uint32_t DeriveCfgItems(IoRequest* context, Adapter* adapter, CfgReadState& state) {
  VersionInfo(context, state);
  if (uint32_t result = LiveNodeId(context, adapter, state); result != 0) {
    return result;
  }
  MergeMailbox(context, state);
  Features(context, state);
  LinkCapability(context, state);
  BcdDevice(context, state);
  SerialNumber(context, adapter, state);
  AppleLightning(context, state);
  SpiFlashLanWake(context, state);
  if (context->Flags.Du2sphy != 0 && context->ProfileFlagE != 0) {
    Keep(state, ItemId::DisableU2SusPhy, 1);
  }
  // Unlike afterSerialNumber, this hook is called without a null check, so a medium must provide
  // it whenever HwSuppLanCfgVer can be nonzero.
  if (context->HwSuppLanCfgVer != 0) {
    if (uint32_t result = state.medium->lanConfiguration(context, adapter, state); result != 0) {
      return result;
    }
  }
  if (context->ProfileFlagIc4 == 0) {
    Drop(state, ItemId::LpmEn);
  }
  // Runs last so that nothing kept by the steps above gets past the restriction.
  UsbAccessOnly(context, state);
  return 0;
}

// Only turns items on; a clear bit leaves the file's own item as it is.
void KeepLanItemsFromBits(IoRequest* context, CfgReadState& state) {
  const uint32_t on = context->LanCfgVal;
  if ((on & kLanCfgLanDisable) != 0) {
    Keep(state, ItemId::LanDis, 1);
  }
  if ((on & kLanCfgLinkOk) != 0) {
    Keep(state, ItemId::LinkOk, 1);
  }
  if ((on & kLanCfgLanWake) != 0) {
    Keep(state, ItemId::LanWakeEn, 1);
  }
}

// A bit is added only if the file had the line, nothing asks for the bit to be on, and the chip
// has it on now. A LAN_DIS line with 0 on a chip where it is already off therefore adds nothing.
void AddLanLineClearBits(IoRequest* context, CfgReadState& state) {
  const uint32_t on = context->LanCfgVal;
  struct Clear {
    bool seen;
    ItemId id;
    uint32_t bit;
  };
  const Clear clears[] = {{state.lanDisSeen, ItemId::LanDis, kLanCfgLanDisable},
                          {state.linkOkSeen, ItemId::LinkOk, kLanCfgLinkOk},
                          {state.lanWakeEnSeen, ItemId::LanWakeEn, kLanCfgLanWake}};
  for (const Clear& clear : clears) {
    if (clear.seen && (on & clear.bit) == 0 && NicOn(state, clear.id)) {
      context->LanCfgClrVal |= clear.bit;
    }
  }
}

uint32_t EepromCfgLanConfiguration(IoRequest* context, Adapter* adapter, CfgReadState& state) {
  const uint8_t version = context->HwSuppLanCfgVer;
  if (version == 2 && adapter->ChipPackagingVer > 3) {
    const bool wakeAsked =
        state.lanWakeEnSeen || ((context->LanCfgVal | context->LanCfgClrVal) & kLanCfgLanWake) != 0;
    // On these packages the two settings must be given together. Asking for wake, even to clear
    // it, needs a SPI_FLASH_EN line, and that line needs LAN_WAKE_EN unless LanCfgGiven is set.
    // The test comes before any item is changed.
    if ((wakeAsked && !state.spiFlashEnSeen) ||
        (state.spiFlashEnSeen && !state.lanWakeEnSeen && context->Flags.LanCfgGiven == 0)) {
      Report(context, DBG_ALWAYS, kColorRed,
             "#%d Please check SPI_LASH_EN and LAN_WAKE_EN in configuration file!!!\n",
             adapter->NicIndex);
      return E_PG_CHECK_CFG_FILE;
    }
  }
  KeepLanItemsFromBits(context, state);
  const uint32_t on = context->LanCfgVal;
  if (version == 1 && (on != 0 || context->Flags.GptLow != 0)) {
    if (ConfigItem* item = Cfg(state, ItemId::GpioPatch)) {
      KeepItem(*item, kGpioPatchRecord);
    }
  }
  if (version == 2) {
    // Built from the LAN bits, not from the items, and takes the place of the value
    // SpiFlashLanWake may have stored earlier.
    uint8_t value = 0;
    value = static_cast<uint8_t>(value | ((on & kLanCfgLanWake) != 0 ? 0x02 : 0));
    value = static_cast<uint8_t>(value | ((on & kLanCfgSpiFlashEn) != 0 ? 0x08 : 0));
    Keep(state, ItemId::SpiFlashLanWakeEn, value);
  }
  // Must come before the test below: a file that only turns settings off can leave LanCfgVal at 0,
  // and the LAN check then runs only because of the clear bits added here.
  AddLanLineClearBits(context, state);
  if ((context->LanCfgVal | context->LanCfgClrVal) != 0) {
    return CheckLanCfg(context, adapter);
  }
  return 0;
}
