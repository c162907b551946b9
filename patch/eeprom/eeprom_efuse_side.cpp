/*
 * Adds to the eFuse the patches that go with the EEPROM's configuration, and a version record
 * where one is due. PatchEfuseAfterEepromWrite measures the used main area, builds the patch table
 * from the EEPROM's CFG items, and checks the room for everything before it writes the first byte.
 * The end measured at the start is kept as the reference that later tells whether the patches
 * wrote anything. EfuseHoldsEepromTypeStrap is a separate query that writes nothing itself.
 */
#include "patch/eeprom/eeprom_efuse_side.h"

#include "patch/autoload/eeprom_items.h"
#include "patch/autoload/record_kind.h"
#include "patch/autoload/version_record.h"
#include "patch/efuse/efuse_patch_table.h"
#include "patch/efuse/efuse_presence.h"
#include "patch/efuse/efuse_record_write.h"
#include "patch/efuse/efuse_writers.h"
#include "patch/run/not_built.h"
#include "patch/run/print.h"
#include "patch/run/result_codes.h"

namespace {

constexpr uint16_t kEepromTypeStrapRegister = 0xDC26;
constexpr uint8_t kEepromTypeStrapValue = 0x01;
constexpr uint32_t kByteVersionRecord = kVersionRecordSize;
// With dword access one more byte is reserved for the version record than with byte access.
constexpr uint32_t kDwordVersionRecord = kVersionRecordSize + 1;

// An item counts as on only if it is in the table, is valid and has a nonzero first data byte; a
// missing item is simply off.
bool CfgItemOn(IoRequest* context, ItemId id) {
  const ConfigItem* item = FindItem(EepromCfgItems(context->Eeprom), id);
  return item != nullptr && item->Valid != 0 && item->Data[0] != 0;
}

EfusePatchInputs InputsFromEepromCfg(IoRequest* context) {
  EfusePatchInputs inputs{};
  inputs.eepromTypeStrapPending = context->Eeprom.EepromTypeStrapPending != 0;
  inputs.spiFlashEnabled = CfgItemOn(context, ItemId::SpiFlashEn);
  inputs.ecmFlowControl = CfgItemOn(context, ItemId::EcmFlowCtrl);
  inputs.noRemoteWakeup = CfgItemOn(context, ItemId::NoRemoteWakeup);
  return inputs;
}

// Looks for the same register, data and length that WriteEfuseVersionRecord writes; the two must
// change together, or a record just written would not be found next time.
bool EfuseHoldsVersionRecord(IoRequest* context, Adapter* adapter) {
  return EfuseRecordPresent(context, adapter, RecordKind::PlaAccess, context->RegMap[8],
                            kVersionRecordData.data(), kVersionRecordDataBytes);
}

uint32_t WriteEfuseVersionRecord(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "Write PG Version to Efuse...\n");
  const uint32_t code = EfuseWritePLA(context, adapter, context->RegMap[8], kVersionRecordDataBytes,
                                      kVersionRecordData.data(), EFUSE_MAIN_AREA);
  // Whatever code the write gave, the caller gets E_PG_EFUSE_WRITE.
  if (code != 0) {
    Report(context, DBG_INFO, 0, "Write PG Version Fail.\n");
    return E_PG_EFUSE_WRITE;
  }
  return 0;
}

// The eFuse settings the EEPROM now carries are voided by item; that needs the eFuse item
// parse, which arrives with the eFuse content reader. The flow goes on whatever this returns.
void ClearEepromConflictParaInEfuse(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_INFO, 0, "---Clear conflict parameter in Efuse---\n");
  ReportNotBuilt(context, adapter, "ClearEepromConflictParaInEfuse");
}

}  // namespace

// The eFuse item parse arrives with the eFuse content reader; until then the preamble's
// conflict check has nothing to read. Adding it is one call here.
uint32_t CheckEfuseBeforeEeprom(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d eFuse item check before the EEPROM: not built yet\n",
         adapter->NicIndex);
  return 0;
}

bool EfuseHoldsEepromTypeStrap(IoRequest* context, Adapter* adapter) {
  return EfuseRecordPresent(context, adapter, RecordKind::PlaAccess, kEepromTypeStrapRegister,
                            &kEepromTypeStrapValue, 1);
}

uint32_t PatchEfuseAfterEepromWrite(IoRequest* context, Adapter* adapter) {
  EfuseTable& efuse = context->Efuse;
  // The remembered end is reset before the area is measured, then replaced by the fresh result.
  efuse.EfuseLastEndByte = 0;
  const uint32_t start = EfuseAreaEnd(context, adapter, EFUSE_MAIN_AREA);
  efuse.EfuseLastEndByte = start;
  if (const uint32_t code = SetEfusePatchTable(context, adapter, InputsFromEepromCfg(context))) {
    return code;
  }
  const uint32_t patch = EstimateEfusePatchBytes(context);
  // Looked up before the patches are written, because the record's size has to be part of the
  // space check.
  const bool versionMissing = !EfuseHoldsVersionRecord(context, adapter);
  const uint32_t version =
      versionMissing ? (efuse.EfuseDwordAccess != 0 ? kDwordVersionRecord : kByteVersionRecord) : 0;
  const uint32_t limit = efuse.EfuseAutoloadEnd;
  // The first test must come first: the subtraction is unsigned and would wrap if the area already
  // ended past the limit. An exact fit passes: with 20 bytes left, 14 for patches and 6 for the
  // version go in, 15 and 6 do not.
  if (start > limit || limit - start < patch + version) {
    ConsolePrint(context, DBG_INFO, kColorYellow, "Efuse does not have enough space to PG.\n");
    LogPrint(context, DBG_INFO, context->LogFile, "Efuse does not have enough space to PG\n");
    return E_PG_EFUSE_FULL;
  }
  if (const uint32_t code = WrPatchToEfuse(context, adapter)) {
    return code;
  }
  ClearEepromConflictParaInEfuse(context, adapter);
  // The version record goes in only when the patches made the area longer, so a run that added
  // nothing does not use up eFuse space for it.
  const bool grew = EfuseAreaEnd(context, adapter, EFUSE_MAIN_AREA) > start;
  if (grew && versionMissing) {
    return WriteEfuseVersionRecord(context, adapter);
  }
  return 0;
}
