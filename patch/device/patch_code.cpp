/*
 * Loads a chip's patch tables into instruction RAM in an order that matters: the breakpoints are
 * cleared first, then the USB and the PLA table are written, and the breakpoints are set last. The
 * first step with a non-zero result ends the sequence, so a half-written table gets no
 * breakpoints. Tables are looked up by register type and IcCode, and a chip without one counts as
 * a success.
 */
#include "patch/device/patch_code.h"

#include <algorithm>

#include "patch/base/print.h"
#include "patch/device/breakpoints.h"
#include "patch/device/guarded_access.h"
#include "patch/device/op_trace.h"
#include "patch/device/patch_tables.h"
#include "patch/device/register_type.h"

namespace {

uint32_t WritePatchTable(IoRequest* context, Adapter* adapter, const PatchTable& table) {
  const uint32_t piece = context->MaxRegSizeRW;
  // With a piece of 0 the loop below would not advance, so it is refused before the first write.
  if (piece == 0) {
    return kPatchCodeFailed;
  }
  const uint32_t size = static_cast<uint32_t>(table.bytes.size());
  for (uint32_t offset = 0; offset < size; offset += piece) {
    // The last piece is cut to what is left: 368 bytes in pieces of 100 go out as 100, 100, 100
    // and 68.
    const auto length = static_cast<uint16_t>(std::min(piece, size - offset));
    if (WriteRegs(context, adapter, table.type, static_cast<uint16_t>(kPatchRamStart + offset),
                  table.bytes.data() + offset, length) == 0) {
      return kPatchCodeFailed;
    }
  }
  return 0;
}

uint32_t SubmitTable(IoRequest* context, Adapter* adapter, uint8_t type, const char* name) {
  const PatchTable* table = FindPatchTable(type, context->IcCode);
  if (table == nullptr) {
    return 0;
  }
  Report(context, DBG_TRACE, 0, "#%d %s...\n", adapter->NicIndex, name);
  return WritePatchTable(context, adapter, *table);
}

bool IsDashChip(const IoRequest* context) {
  return (context->FamilyBits & FAMILY_3480) != 0 && context->IcCode == 12;
}

}  // namespace

uint32_t KV_PLA_ISRAM_SubmitPatchCode(IoRequest* context, Adapter* adapter) {
  return SubmitTable(context, adapter, REG_PLA, "KV_PLA_ISRAM_SubmitPatchCode");
}

uint32_t KV_USB_ISRAM_SubmitPatchCode(IoRequest* context, Adapter* adapter) {
  return SubmitTable(context, adapter, REG_USB, "KV_USB_ISRAM_SubmitPatchCode");
}

uint32_t KV_ISRAM_SubmitPatchCode(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "KV_ISRAM_SubmitPatchCode");
  if (IsDashChip(context)) {
    return 0;
  }
  // Comes before the NoPatchCode test, so that old breakpoints are cleared even when no new code
  // is loaded.
  const uint32_t cleared = KV_ISRAM_DisableBP(context, adapter);
  if (context->Flags.NoPatchCode != 0) {
    Report(context, DBG_INFO, 0, "#%d Skip submit patch code...\n", adapter->NicIndex);
    return 0;
  }
  if (cleared != 0) {
    return cleared;
  }
  for (auto* step :
       {KV_USB_ISRAM_SubmitPatchCode, KV_PLA_ISRAM_SubmitPatchCode, KV_ISRAM_ConfigBP}) {
    if (const uint32_t result = step(context, adapter); result != 0) {
      return result;
    }
  }
  return 0;
}
