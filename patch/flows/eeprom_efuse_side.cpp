/*
 * Looks after the eFuse around an EEPROM run. CheckEfuseBeforeEeprom parses the content and may
 * refuse the run, CheckEfuseRoomForEepromWrite selects the patch and measures the free space,
 * PatchEfuseAfterEepromWrite burns the patch and voids conflicting records, and FinishEfuseSide
 * closes the run. They share the context: EfuseLastEndByte holds the end of the main area, and the
 * patch choice depends on the EEPROM configuration items, which must be filled by then.
 */
#include "patch/flows/eeprom_efuse_side.h"

#include "patch/autoload/record_kind.h"
#include "patch/autoload/version_record.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/efuse_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_housekeeping.h"
#include "patch/efuse/efuse_nic_items.h"
#include "patch/efuse/efuse_patch_table.h"
#include "patch/efuse/efuse_presence.h"
#include "patch/efuse/efuse_record_write.h"
#include "patch/efuse/efuse_writers.h"
#include "patch/flows/eeprom_efuse_conflict.h"

namespace {

constexpr uint16_t kEepromTypeStrapRegister = 0xDC26;
constexpr uint8_t kEepromTypeStrapValue = 0x01;
constexpr uint32_t kByteVersionRecord = kVersionRecordSize;
// With dword access the version record takes one byte more; the room check picks between the two
// sizes.
constexpr uint32_t kDwordVersionRecord = kVersionRecordSize + 1;

// An absent item counts as off.
bool CfgItemOn(IoRequest* context, ItemId id) {
  const ConfigItem* item = FindItem(EepromCfgItems(context->Eeprom), id);
  return item != nullptr && item->Valid != 0 && item->Data[0] != 0;
}

EfusePatchInputs InputsFromEepromCfg(IoRequest* context) {
  EfusePatchInputs inputs{};
  // PatchEepromType sets this flag during a /w instead of changing the eFuse strap record itself,
  // so the patch chosen here has to take it over.
  inputs.eepromTypeStrapPending = context->Eeprom.EepromTypeStrapPending != 0;
  inputs.spiFlashEnabled = CfgItemOn(context, ItemId::SpiFlashEn);
  inputs.ecmFlowControl = CfgItemOn(context, ItemId::EcmFlowCtrl);
  inputs.noRemoteWakeup = CfgItemOn(context, ItemId::NoRemoteWakeup);
  return inputs;
}

// Looks for a record at the RegMap[8] address with the data of kVersionRecordData, the same
// address and data that WriteEfuseVersionRecord burns.
uint32_t EfuseHoldsVersionRecord(IoRequest* context, Adapter* adapter, bool& held) {
  return EfuseRecordPresent(context, adapter, RecordKind::PlaAccess, context->RegMap[8],
                            kVersionRecordData.data(), kVersionRecordDataBytes, held);
}

uint32_t WriteEfuseVersionRecord(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "Write PG Version to Efuse...\n");
  const uint32_t code = EfuseWritePLA(context, adapter, context->RegMap[8], kVersionRecordDataBytes,
                                      kVersionRecordData.data(), EFUSE_MAIN_AREA);
  // Whatever code the writer returned, the caller sees E_PG_EFUSE_WRITE.
  if (code != 0) {
    Report(context, DBG_INFO, 0, "Write PG Version Fail.\n");
    return E_PG_EFUSE_WRITE;
  }
  return 0;
}

// An item of the eFuse's content that is present and on.
bool EfuseItemOn(IoRequest* context, ItemId id, uint8_t& value) {
  const ConfigItem* item = FindItem(EfuseNicItems(context->Efuse), id);
  if (item == nullptr || item->Valid == 0 || item->DataLength == 0 || item->Data[0] == 0) {
    return false;
  }
  // Set only on success; when the result is false the caller's value is left alone.
  value = item->Data[0];
  return true;
}

struct LanItem {
  ItemId id;
  const char* keyword;
  bool oldPackagesOnly;  // counts only on chips of packaging version 3 and below
};

// LAN settings in the eFuse that a version-2 chip cannot take over from the EEPROM.
constexpr LanItem kConflictingLanItems[] = {
    {ItemId::LanDis, "LAN_DIS", false},
    {ItemId::LinkOk, "LINK_OK", false},
    {ItemId::LanWakeEn, "LAN_WAKE_EN", true},
};

uint32_t RefuseConflictingLanItems(IoRequest* context, Adapter* adapter) {
  bool conflict = false;
  // Goes through the whole table before refusing, so the user sees each conflicting item in one
  // run.
  for (const LanItem& lan : kConflictingLanItems) {
    uint8_t value = 0;
    // LAN_WAKE_EN is checked at packaging version 3 but passed over at 4.
    if (lan.oldPackagesOnly && adapter->ChipPackagingVer > 3) {
      continue;
    }
    if (EfuseItemOn(context, lan.id, value)) {
      Report(context, DBG_INFO, 0, "EFUSE_%s = %2.2X\n", lan.keyword, value);
      conflict = true;
    }
  }
  if (!conflict) {
    return 0;
  }
  Report(context, DBG_INFO, kColorRed,
         "There are conflict configuration between Efuse and EEPROM.\n");
  Report(context, DBG_INFO, kColorRed, "Please check Efuse Table.\n");
  return E_PG_INPUT_ARGS_ERROR;
}

}  // namespace

uint32_t CheckEfuseBeforeEeprom(IoRequest* context, Adapter* adapter) {
  EfuseTable& efuse = context->Efuse;
  efuse.EfuseLastEndByte = 0;  // the seek walks from the start of the main area
  efuse.EfuseLastEndByte = EfuseAreaEnd(context, adapter, EFUSE_MAIN_AREA);
  // Resets the item tables before the parse fills them, so that the checks below do not see items
  // from an earlier one.
  InitEfuseItemTables(context);
  // An EEPROM run never burns the eFuse to make its content readable.
  if (const uint32_t code = SetEFuseTableFromNicWithoutRepair(context, adapter)) {
    return code;
  }
  if (context->HwSuppLanCfgVer == 2) {
    return RefuseConflictingLanItems(context, adapter);
  }
  return 0;
}

uint32_t EfuseHoldsEepromTypeStrap(IoRequest* context, Adapter* adapter, bool& held) {
  return EfuseRecordPresent(context, adapter, RecordKind::PlaAccess, kEepromTypeStrapRegister,
                            &kEepromTypeStrapValue, 1, held);
}

uint32_t CheckEfuseRoomForEepromWrite(IoRequest* context, Adapter* adapter) {
  EfuseTable& efuse = context->Efuse;
  // Reset for the same reason as in CheckEfuseBeforeEeprom: the end must be found afresh, not
  // taken from an earlier seek.
  efuse.EfuseLastEndByte = 0;
  const uint32_t start = EfuseAreaEnd(context, adapter, EFUSE_MAIN_AREA);
  efuse.EfuseLastEndByte = start;
  // Besides feeding the estimate, this leaves the patch table in place for WrPatchToEfuse.
  if (const uint32_t code = SetEfusePatchTable(context, adapter, InputsFromEepromCfg(context))) {
    return code;
  }
  const uint32_t patch = EstimateEfusePatchBytes(context);
  bool versionHeld = false;
  if (const uint32_t code = EfuseHoldsVersionRecord(context, adapter, versionHeld)) {
    return code;
  }
  const bool versionMissing = !versionHeld;
  // Room for the version record is counted only when it is missing, since FinishEfuseSide will
  // then add it.
  const uint32_t version =
      versionMissing ? (efuse.EfuseDwordAccess != 0 ? kDwordVersionRecord : kByteVersionRecord) : 0;
  const uint32_t limit = efuse.EfuseAutoloadEnd;
  // start > limit is tested first because the unsigned difference would wrap to a huge number and
  // pass. An exact fit is accepted: with limit 500 and start 490, a total of 10 bytes fits and 11
  // does not.
  if (start > limit || limit - start < patch + version) {
    // The console and the log file get slightly different wording, hence two calls in place of one
    // Report.
    ConsolePrint(context, DBG_INFO, kColorYellow, "Efuse does not have enough space to PG.\n");
    LogPrint(context, DBG_INFO, context->LogFile, "Efuse does not have enough space to PG\n");
    return E_PG_EFUSE_FULL;
  }
  return 0;
}

uint32_t PatchEfuseAfterEepromWrite(IoRequest* context, Adapter* adapter) {
  // Repeated here even if it ran before the EEPROM write: it selects the patch that the next step
  // burns, and a lack of room ends the step before that burn.
  if (const uint32_t code = CheckEfuseRoomForEepromWrite(context, adapter)) {
    return code;
  }
  if (const uint32_t code = WrPatchToEfuse(context, adapter)) {
    return code;
  }
  // A failure leaves eFuse records that override what the EEPROM now holds: the run fails.
  if (const uint32_t code = ClearEepromConflictParaInEfuse(context, adapter)) {
    Report(context, DBG_INFO, kColorRed, "#%d Clear conflict parameter in Efuse Failed!!!\n",
           adapter->NicIndex);
    return code;
  }
  return 0;
}

uint32_t FinishEfuseSide(IoRequest* context, Adapter* adapter, uint32_t efuseStart,
                         uint32_t result) {
  // Measured before the version record is added, so `grew` reflects only what the run itself
  // burnt.
  const bool grew = EfuseAreaEnd(context, adapter, EFUSE_MAIN_AREA) > efuseStart;
  // Starts true so that a failed run, or one that burnt nothing, skips the version record below.
  bool versionHeld = true;
  if (result == 0 && grew) {
    result = EfuseHoldsVersionRecord(context, adapter, versionHeld);
  }
  if (result == 0 && !versionHeld) {
    result = WriteEfuseVersionRecord(context, adapter);
  }
  // From here on the steps run even when `result` is a failure: fuses already burnt still have to
  // be counted and their errors recorded.
  if (context->Efuse.EfuseIoErr != 0) {
    WrEfuseIoErrToNic(context, adapter);
  }
  if (grew) {
    CountEfuseWritingNum(context, adapter);
  }
  return result;
}
