/*
 * Holds the eFuse's fixed keyword rows and pairs them with the two item tables of an eFuse area.
 * The position of a row is the index of its item in both EfuseCfgTable and EfuseNicTable, so the
 * index a keyword lookup returns can be used on either one.
 */
#include "patch/base/efuse_items.h"

#include "patch/base/efuse_table.h"

namespace {

// Moving a row moves its item in both tables, and it breaks the fixed shift between EEPROM and
// eFuse indexes.
constexpr ItemRow kEfuseItemRows[] = {
    {"NODEID", ItemId::NodeId},
    {"STARTID", ItemId::StartId},
    {"ENDID", ItemId::EndId},
    {"VID", ItemId::Vid},
    {"PID", ItemId::Pid},
    {"LPM_BESL_EN", ItemId::LpmBeslEn},
    {"EEPROM_EN", ItemId::EepromEn},
    {"LED_SEL_CFG", ItemId::LedSelCfg},
    {"NO_REMOTE_WAKEUP", ItemId::NoRemoteWakeup},
    {"BOS_DESC_SUPERSPEED", ItemId::BosDescSuperspeed},
    {"MANUFACTURE", ItemId::Manufacture},
    {"PRODUCT", ItemId::Product},
    {"", ItemId::GpioPatch},
    {"LAN_DIS", ItemId::LanDis},
    {"LAN_DIS_EEP_TYPE", ItemId::LanDisEepType},
    {"LINK_OK", ItemId::LinkOk},
    {"SPI_FLASH_EN", ItemId::SpiFlashEn},
    {"LAN_WAKE_EN", ItemId::LanWakeEn},
    {"SPI_FLASH_LAN_WAKE_EN", ItemId::SpiFlashLanWakeEn},
    {"DOCKING", ItemId::Docking},
    {"SN", ItemId::Sn},
    {"ECM_FLOW_CTRL", ItemId::EcmFlowCtrl},
    {"GPHY_FLOW_CTRL", ItemId::GphyFlowCtrl},
    {"BCD_DEVICE", ItemId::BcdDevice},
    {"SW_FEATURE", ItemId::SwFeature},
    {"GPHY_GBCR", ItemId::GphyGbcr},
    {"LINK_CAPA", ItemId::LinkCapa},
    {"SELF_POWER", ItemId::SelfPower},
    {"LPM_EN", ItemId::LpmEn},
    {"BCD_TO_SN_NUM", ItemId::BcdToSnNum},
    {"MAC_CLONE", ItemId::MacClone},
    {"CTAPSHORT", ItemId::CTapShort},
    {"APPLE_LIGHTNING", ItemId::AppleLightning},
    {"MAC_AS_SN", ItemId::MacAsSn},
    {"DISABLE_U2SUSPHY", ItemId::DisableU2SusPhy},
    {"MDISWAP", ItemId::MdiSwap},
    {"TXPOLSWAP", ItemId::TxPolSwap},
    {"VERSION_INFO", ItemId::VersionInfo},
};
// Both tables have kEfuseItemCount entries, so a row added without raising the count must stop the
// build.
static_assert(std::size(kEfuseItemRows) == kEfuseItemCount);

}  // namespace

std::span<const ItemRow> EfuseItemRows() {
  return kEfuseItemRows;
}

// The rows are the same as for the NIC table, so one index names the same item in both.
ItemTable EfuseCfgItems(EfuseTable& efuse) {
  return {efuse.EfuseCfgTable, kEfuseItemRows};
}

ItemTable EfuseNicItems(EfuseTable& efuse) {
  return {efuse.EfuseNicTable, kEfuseItemRows};
}
