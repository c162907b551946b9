/*
 * Appends a fixed patch sequence to the EEPROM once and then writes the live node ID.
 * EepromCompatPatchCommand first looks for the sequence in the content and calls AppendSequence
 * only when it is not held, so a repeated command does not append it twice. WriteLiveNodeId runs
 * in both cases, but not after a failed append.
 */
#include "patch/eeprom/eeprom_compat.h"

#include <span>

#include "patch/autoload/record_space.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/guarded_access.h"
#include "patch/device/node_id_registers.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_type.h"
#include "patch/eeprom/eeprom_cfg_writer.h"
#include "patch/eeprom/eeprom_patch.h"
#include "patch/eeprom/eeprom_patch_table.h"
#include "patch/eeprom/eeprom_stage.h"

namespace {

constexpr uint16_t kNodeIdBytes = 6;

uint32_t AppendSequence(IoRequest* context, Adapter* adapter, uint32_t endBefore) {
  const std::span<const uint8_t> bytes = EepromCompatPatch();
  // The whole sequence is measured against EepromLimit before the first byte is written, so a full
  // part never receives half a patch.
  if (!RecordFits(endBefore, static_cast<uint32_t>(bytes.size()), context->Eeprom.EepromLimit)) {
    ConsolePrint(context, DBG_INFO, kColorRed, "Can not Write the patch. Eeprom is full!!\n");
    LogPrint(context, DBG_INFO, context->LogFile, "Can not Write the patch, Eeprom is full!!!\n");
    return E_PG_EEPROM_FULL;
  }
  if (const uint32_t code = EepromWriteBytes(context, adapter, endBefore, bytes)) {
    Report(context, DBG_INFO, kColorRed, "Write Patch to Eeprom failed!!!\n");
    return code;
  }
  return 0;
}

// The node ID the chip runs with now, written into the EEPROM so that the content carries it.
uint32_t WriteLiveNodeId(IoRequest* context, Adapter* adapter) {
  // The register read replaces whatever Values.NodeId held before, and it must come before the
  // NodeId item is written.
  auto& nodeId = context->Values.NodeId;
  uint32_t code = 0;
  // ReadRegs reports failure as 0, the reverse of the result codes used elsewhere in this
  // function.
  if (ReadRegs(context, adapter, REG_PLA, kNodeIdRegister, nodeId.data(), kNodeIdBytes) == 0) {
    code = E_PG_EEPROM_NODEID;
  } else {
    code = WriteOtpData2Eeprom(context, adapter, ItemId::NodeId);
  }
  if (code != 0) {
    Report(context, DBG_INFO, kColorRed, "Write Patch to Eeprom failed!!!\n");
    return code;
  }
  Report(context, DBG_INFO, kColorYellow, "Write Patch to Eeprom Successfully!!!\n");
  return 0;
}

}  // namespace

uint32_t EepromCompatPatchCommand(IoRequest* context, Adapter* adapter, uint32_t endBefore) {
  OpTrace trace(context, adapter, "EepromCompatPatch");
  if (HeldInContent(context, adapter, EepromCompatPatch()) == Held::kSame) {
    Report(context, DBG_INFO, kColorYellow, "Same patch exist!!!\n");
  } else if (const uint32_t code = AppendSequence(context, adapter, endBefore)) {
    return code;
  }
  return WriteLiveNodeId(context, adapter);
}
