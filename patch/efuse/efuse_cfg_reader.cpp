/*
 * Supplies the eFuse side of reading a CFG file: a table of messages, result codes and callbacks
 * that SetEFuseTableFromCfg hands to ReadCfgTable. The callbacks compare the items from the file
 * (state.cfg) with those the eFuse holds (state.nic) and decide which extra items to keep. LAN
 * settings travel as bits in the context, LanCfgVal for what is turned on and LanCfgClrVal for
 * what is to be cleared, and later steps build on the bits earlier ones left.
 */
#include "patch/efuse/efuse_cfg_reader.h"

#include <algorithm>

#include "patch/autoload/cfg_derive.h"
#include "patch/autoload/lan_cfg_check.h"
#include "patch/autoload/usb_mailbox.h"
#include "patch/base/command_codes.h"
#include "patch/base/efuse_items.h"
#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_lan_clear.h"

namespace {

// A missing, invalid or empty item counts as off, the same as one whose first byte is 0.
bool On(const ItemTable& table, ItemId id) {
  const ConfigItem* item = FindItem(table, id);
  return item != nullptr && item->Valid != 0 && item->DataLength > 0 && item->Data[0] != 0;
}

ItemTable EfuseCfg(IoRequest& context) {
  return EfuseCfgItems(context.Efuse);
}

ItemTable EfuseNic(IoRequest& context) {
  return EfuseNicItems(context.Efuse);
}

// /manchg: the node ID the eFuse holds, as the content parse found it.
uint32_t EfuseChipNodeId(IoRequest* context, Adapter*, std::array<uint8_t, 6>& nodeId,
                         bool& holds) {
  const ConfigItem* item = FindItem(EfuseNicItems(context->Efuse), ItemId::NodeId);
  // At least six bytes are needed; of a longer item the first six are used.
  holds = item != nullptr && item->Valid != 0 && item->DataLength >= nodeId.size();
  // Zeroed first, so the caller gets an all-zero node ID and not old content when the eFuse holds
  // none.
  nodeId.fill(0);
  if (holds) {
    std::copy_n(item->Data.begin(), nodeId.size(), nodeId.begin());
  }
  // An absent node ID is no error; `holds` reports it.
  return 0;
}

// The serial number's digits x1-x3 (data bytes 3-5) get a record of their own when the eFuse
// holds a serial number whose digits differ.
void SerialDigits(IoRequest* context, Adapter*, CfgReadState& state) {
  constexpr size_t kFirst = 3;
  constexpr size_t kCount = 3;
  const ConfigItem* cfg = FindItem(state.cfg, ItemId::Sn);
  const ConfigItem* nic = FindItem(state.nic, ItemId::Sn);
  ConfigItem* digits = FindItem(state.cfg, ItemId::BcdToSnNum);
  // Bytes 3 to 5 need a serial number of at least six bytes. ForceSerialWrite also ends it here,
  // so no separate digits record is made then.
  if (context->HwSuppSnVer < 3 || cfg == nullptr || cfg->Valid == 0 ||
      cfg->DataLength < kFirst + kCount || nic == nullptr || nic->Valid == 0 ||
      context->Flags.ForceSerialWrite != 0 || digits == nullptr) {
    return;
  }
  const auto fresh = std::span(cfg->Data).subspan(kFirst, kCount);
  // Equal digits add no record, so an unchanged serial number does not use up eFuse space here.
  if (!std::ranges::equal(fresh, std::span(nic->Data).subspan(kFirst, kCount))) {
    KeepItem(*digits, fresh);
  }
}

// Does nothing when the table has no such item.
void KeepByte(CfgReadState& state, ItemId id, uint8_t value) {
  if (ConfigItem* item = FindItem(state.cfg, id)) {
    KeepItemByte(*item, value);
  }
}

// A kept item whose value differs from the eFuse's adds its clear bit.
void AddDifferingClearBit(IoRequest* context, CfgReadState& state, ItemId id, uint32_t bit) {
  const ConfigItem* cfg = FindItem(state.cfg, id);
  const ConfigItem* nic = FindItem(state.nic, id);
  if (cfg == nullptr || cfg->Valid == 0 || cfg->DataLength == 0) {
    return;
  }
  // Without a valid value in the eFuse there is nothing to clear, so the bit is set only when both
  // sides hold one. Only the first byte is compared.
  const bool nicHolds = nic != nullptr && nic->Valid != 0 && nic->DataLength > 0;
  if (nicHolds && nic->Data[0] != cfg->Data[0]) {
    context->LanCfgClrVal |= bit;
  }
}

void Version1(IoRequest* context, CfgReadState& state) {
  const uint32_t on = context->LanCfgVal;
  // Looks at the eFuse's own patch record: only while that is absent do LAN features found on get
  // their clear bits.
  if (on != 0 && !ItemPresent(state.nic, ItemId::GpioPatch)) {
    context->LanCfgClrVal |= On(state.nic, ItemId::LanDis) ? kLanCfgLanDisable : 0;
    context->LanCfgClrVal |= On(state.nic, ItemId::LinkOk) ? kLanCfgLinkOk : 0;
  }
  // The patch record is kept for any requested LAN feature, and for GptLow even if no feature is
  // requested.
  if (on != 0 || context->Flags.GptLow != 0) {
    if (ConfigItem* item = FindItem(state.cfg, ItemId::GpioPatch)) {
      KeepItem(*item, kGpioPatchRecord);
    }
  }
}

void Version2(IoRequest* context, CfgReadState& state) {
  const uint32_t on = context->LanCfgVal;
  if ((on & kLanCfgLanDisable) != 0) {
    KeepByte(state, ItemId::LanDisEepType, 0x02);
  }
  // Two features share one byte, so it is built up before it is kept: LAN wake gives 0x02, SPI
  // flash 0x08, both together 0x0A.
  if ((on & (kLanCfgLanWake | kLanCfgSpiFlashEn)) != 0) {
    uint8_t value = 0;
    value = static_cast<uint8_t>(value | ((on & kLanCfgLanWake) != 0 ? 0x02 : 0));
    value = static_cast<uint8_t>(value | ((on & kLanCfgSpiFlashEn) != 0 ? 0x08 : 0));
    KeepByte(state, ItemId::SpiFlashLanWakeEn, value);
  }
  // Runs after the keeps above, so LanDisEepType is compared with the byte just given to it: 0x02
  // against an eFuse byte of 0x00 adds the clear bit.
  AddDifferingClearBit(context, state, ItemId::LanDisEepType, kLanCfgLanDisable);
  AddDifferingClearBit(context, state, ItemId::SpiFlashEn, kLanCfgSpiFlashEn);
  AddDifferingClearBit(context, state, ItemId::LanWakeEn, kLanCfgLanWake);
}

// On version 2 chips EEPROM_EN goes off while a LAN feature stays on in the eFuse, or when
// the new configuration turns one on.
bool EepromEnForcedOff(const IoRequest& context, Adapter* adapter, CfgReadState& state) {
  const uint32_t on = context.LanCfgVal;
  const uint32_t clear = context.LanCfgClrVal;
  const bool oldRevision = adapter->ChipPackagingVer <= 3;
  // With nothing turned on, the eFuse decides. LAN wake counts only up to packaging version 3.
  if (on == 0) {
    uint32_t stays = 0;
    stays |= On(state.nic, ItemId::LanDis) ? kLanCfgLanDisable : 0;
    stays |= On(state.nic, ItemId::LinkOk) ? kLanCfgLinkOk : 0;
    stays |= On(state.nic, ItemId::LanWakeEn) && oldRevision ? kLanCfgLanWake : 0;
    const uint32_t mask = context.HwSuppLanCfgMask;
    // A feature stays if the chip supports it and it is not being cleared. With LAN disable and
    // link OK both on and supported, clearing just the first still gives true; clearing both gives
    // false.
    return clear == 0 ? (stays & mask) != 0 : (stays & mask & ~clear) != 0;
  }
  // With something turned on, the eFuse is not consulted. SPI flash alone never forces EEPROM_EN
  // off.
  return (on & (kLanCfgLanDisable | kLanCfgLinkOk)) != 0 ||
         ((on & kLanCfgLanWake) != 0 && oldRevision);
}

// The order matters: items come from the bits first, the version steps and line settings then add
// clear bits, and the check and the EEPROM_EN decision see the finished set. A version other than
// 1 or 2 gets the common steps only.
uint32_t EfuseLanConfiguration(IoRequest* context, Adapter* adapter, CfgReadState& state) {
  KeepLanItemsFromBits(context, state);
  const uint8_t version = context->HwSuppLanCfgVer;
  if (version == 1) {
    Version1(context, state);
  } else if (version == 2) {
    Version2(context, state);
  }
  AddLanLineClearBits(context, state);
  if (context->Flags.LanCfgClear == 0) {
    SetEfuseClearLanCfg(context, adapter);
  }
  // Checked only if something is set or cleared. A failure returns before EEPROM_EN is touched.
  if ((context->LanCfgVal | context->LanCfgClrVal) != 0) {
    if (const uint32_t result = CheckLanCfg(context, adapter)) {
      return result;
    }
  }
  if (version == 2 && EepromEnForcedOff(*context, adapter, state)) {
    KeepByte(state, ItemId::EepromEn, 0);
  }
  return 0;
}

// Binds the callbacks above to the shared reader; this is what makes its run an eFuse run.
constexpr CfgMedium kEfuseCfgMedium{
    .traceName = "SetEFuseTableFromCfg",
    .targetBit = PG_TARGET_EFUSE,
    .notTargetMessage = "Write CFG to EFuse Failed - Test PG mode Fail!!!\n",
    .unknownKeywordResult = E_PG_EFUSE_UNKNOWN_KEYWORD,
    .emptyNodeIdMessage = "The NODEID is empty !!\n",
    .versionWrongSecondLine = "#%ld Please Check CFG file. The Configuration Version = %s .\n",
    .versionWrongNamesExpected = true,
    .cfgItems = EfuseCfg,
    .nicItems = EfuseNic,
    .chipNodeId = EfuseChipNodeId,
    .afterSerialNumber = SerialDigits,
    .lanConfiguration = EfuseLanConfiguration,
    .usbAccessKeepsZeroNodeId = false,
    .badNodeIdMessage = "Efuse CFG NODEID Error!!!\n",
    .badNodeIdResult = E_PG_EFUSE_CONTENT_ERROR,
};

}  // namespace

// The table has static storage, so the reference stays valid for the whole run.
const CfgMedium& EfuseCfgMedium() {
  return kEfuseCfgMedium;
}

uint32_t SetEFuseTableFromCfg(IoRequest* context, Adapter* adapter) {
  return ReadCfgTable(context, adapter, kEfuseCfgMedium);
}
