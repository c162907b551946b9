/*
 * Works in two phases, each between its own enable and disable call: first the EEPROM content,
 * then the live registers. The content phase selects patches, checks the space, writes, resolves
 * the LED conflict and may copy the node ID; its first failure ends those steps, but housekeeping
 * and closing the interface still follow. The end of content measured before the writes is shared
 * by the steps: growth past it decides on the node ID copy, the version record and the write
 * count. The registers are touched only when the content phase succeeded.
 */
#include "patch/flows/eeprom_after_efuse.h"

#include <algorithm>
#include <array>

#include "patch/autoload/eeprom_container.h"
#include "patch/autoload/record_kind.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/efuse_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/config_gates.h"
#include "patch/device/nic_mac_address.h"
#include "patch/device/op_trace.h"
#include "patch/eeprom/eeprom_access.h"
#include "patch/eeprom/eeprom_cfg_writer.h"
#include "patch/eeprom/eeprom_config.h"
#include "patch/eeprom/eeprom_housekeeping.h"
#include "patch/eeprom/eeprom_patch.h"
#include "patch/eeprom/eeprom_record_writer.h"
#include "patch/eeprom/eeprom_seek.h"
#include "patch/efuse/efuse_patch_table.h"
#include "patch/flows/pg_eeprom.h"

namespace {

// Measures through the device reader at every call, so calls before and after a write show whether
// the content grew.
uint32_t EndOfContent(IoRequest* context, Adapter* adapter) {
  return EepromEndOfContent(context, adapter, EepromDeviceReader(context, adapter));
}

// A failed read of either byte counts as no ID code, since the chain stops there and gives false.
bool StartsWithIdCode(IoRequest* context, Adapter* adapter) {
  std::array<uint8_t, 2> head{};
  return EepromRead(context, adapter, 0, head[0]) == 0 &&
         EepromRead(context, adapter, 1, head[1]) == 0 && EepromIdCodePresent(head);
}

// Step 4: the node IDs of both media compared; true when the eFuse's is to be copied.
bool NodeIdsDiffer(IoRequest* context) {
  const ConfigItem* fused = FindItem(EfuseNicItems(context->Efuse), ItemId::NodeId);
  if (fused == nullptr || fused->Valid == 0) {
    Report(context, DBG_INFO, 0, "No MAC Address in Efuse!!!\n");
    Report(context, DBG_INFO, 0, "Bypass Copy MAC Address from Efuse to EEPROM!!!\n");
    return false;
  }
  const ConfigItem* own = FindItem(EepromNicItems(context->Eeprom), ItemId::NodeId);
  return !std::equal(fused->Data.begin(), fused->Data.begin() + 6, own->Data.begin());
}

// Relies on NodeIdsDiffer having returned true, which proves that the eFuse item exists and is
// valid. The ID goes into Values.NodeId, replacing what was there, and the CopyNodeId flag is up
// only during the writer call; it is lowered before the result is looked at, so a failure cannot
// leave it set.
uint32_t CopyNodeId(IoRequest* context, Adapter* adapter) {
  const ConfigItem* fused = FindItem(EfuseNicItems(context->Efuse), ItemId::NodeId);
  std::copy_n(fused->Data.begin(), 6, context->Values.NodeId.begin());
  Report(context, DBG_INFO, 0, "Copy NODEID to EEPROM...\n");
  context->Eeprom.CopyNodeId = 1;
  const uint32_t code = WriteOtpData2Eeprom(context, adapter, ItemId::NodeId);
  context->Eeprom.CopyNodeId = 0;
  if (code != 0) {
    Report(context, DBG_INFO, kColorRed, "Write Mac Address To EEPROM is Failed !!!\n");
  }
  return code;
}

// Steps 1-5 with the EEPROM interface open; `endBefore` is the end of content before them.
uint32_t PatchAndCopy(IoRequest* context, Adapter* adapter, uint32_t& endBefore) {
  InitItemTable(EepromCfgItems(context->Eeprom));
  if (const uint32_t code = SelectEepromPatches(context, adapter)) {
    return code;
  }
  endBefore = EndOfContent(context, adapter);
  const uint32_t needed = EepromPatchBytes(context);
  const uint32_t limit = context->Eeprom.EepromLimit;
  // The first test keeps the unsigned subtraction from wrapping. With a limit of 512 and content
  // ending at 500, 12 bytes are free, so patches needing 16 are refused before anything is
  // written.
  if (endBefore > limit || limit - endBefore < needed) {
    ConsolePrint(context, DBG_INFO, kColorRed, "EEPROM does not have enough space to PG.\n");
    LogPrint(context, DBG_INFO, context->LogFile, "EEPROM does not have enough space to PG\n");
    return E_PG_EEPROM_FULL;
  }
  if (const uint32_t code = PatchEeprom(context, adapter, true)) {
    return code;
  }
  if (const uint32_t code = ClearEepromConflict(context, adapter)) {
    return code;
  }
  const bool grew = EndOfContent(context, adapter) > endBefore;
  // An EEPROM that gained nothing and has no ID code gets no node ID either.
  if ((grew || StartsWithIdCode(context, adapter)) && NodeIdsDiffer(context)) {
    return CopyNodeId(context, adapter);
  }
  return 0;
}

// Step 6: the version record (on success) and the EEPROM's housekeeping when it grew.
uint32_t EepromHousekeeping(IoRequest* context, Adapter* adapter, uint32_t endBefore,
                            uint32_t code) {
  // Growth counts even when a step failed: bytes already written still reach the write counter,
  // while the version record also needs code 0.
  const bool grew = EndOfContent(context, adapter) > endBefore;
  if (code == 0 && grew) {
    code = WritePGVersionToEeprom(context, adapter);
  }
  if (EndOfContent(context, adapter) > endBefore) {
    CountEepromWritingNum(context, adapter);
  }
  if (context->Eeprom.EepromIoErr != 0) {
    WrEepromIoErrToNic(context, adapter);
  }
  return code;
}

}  // namespace

uint32_t ClearEepromConflict(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_INFO, 0, "---Clear conflict parameter in EEPROM---\n");
  const ConfigItem* led = FindItem(EfuseCfgItems(context->Efuse), ItemId::LedSelCfg);
  if (led == nullptr || led->Valid == 0 || led->Changed == 0) {
    return 0;
  }
  Report(context, DBG_INFO, 0, " Clear EEPROM: LED_SEL_CFG\n");
  const auto reg = static_cast<uint16_t>(context->HwSuppOtpVer < 2 ? 0xDD90 : 0xDD8A);
  const EepromByteReader read = EepromDeviceReader(context, adapter);
  const uint32_t end = EepromEndOfContent(context, adapter, read);
  // A seek result at or past the end of content means there is no such record, hence nothing to
  // overwrite, and that is a success.
  const uint32_t at =
      EepromSeekGphyUphyAndEndOfOtp(context, adapter, RecordKind::PlaAccess, reg, nullptr,
                                    led->DataLength, context->Eeprom.EepromSkipByte, read);
  if (at >= end) {
    return 0;
  }
  return EepromWritePLA(context, adapter, reg, led->DataLength, led->Data.data());
}

uint32_t EepromFollowUpAfterEfuseWrite(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "EepromFollowUpAfterEfuseWrite");
  if (const uint32_t code = SetEepromOtpTable(context, adapter)) {
    return code;
  }
  EepromConfigEnable(context, adapter);
  // Measured here already because PatchAndCopy can fail before it sets the value, and housekeeping
  // compares against it in either case.
  uint32_t endBefore = EndOfContent(context, adapter);
  uint32_t code = PatchAndCopy(context, adapter, endBefore);
  // Housekeeping takes the code in and hands it back, so an earlier failure survives until the
  // interface is closed.
  code = EepromHousekeeping(context, adapter, endBefore, code);
  EepromConfigDisable(context, adapter);
  if (code != 0) {
    return code;
  }
  PLAConfigEnable(context, adapter);
  if (context->Flags.EfuseFromEeprom == 0) {
    UpdateNicMacAddress(context, adapter);
  }
  code = WrPatchToRegister(context, adapter);
  PLAConfigDisable(context, adapter);
  return code;
}
