/*
 * Voids chosen access records in the EEPROM by overwriting their bytes on the part.
 * ClearEepromPara gives WalkContent two callbacks: one serves bytes from EepromShadow, the other
 * filters each record by kind, chip family and address and passes a match to VoidRecord. Decisions
 * come from the shadow while writes go to the part, so the shadow must hold the current content
 * before the call. The first error is kept in a local that the visitor shares with its caller, and
 * it ends the walk.
 */
#include "patch/eeprom/eeprom_clear_para.h"

#include <span>

#include "patch/autoload/clear_para_kinds.h"
#include "patch/autoload/content_walk.h"
#include "patch/autoload/record_layout.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/eeprom/eeprom_markers.h"

namespace {

struct Walk {
  IoRequest* context;
  Adapter* adapter;
  uint32_t mask;
  uint32_t value;
  bool anyAddress;
};

uint32_t VoidRecord(const Walk& w, uint32_t position, uint32_t size) {
  for (uint32_t at = position; at < position + size; ++at) {
    if (const uint32_t code =
            EepromWriteInvalidCommand(w.context, w.adapter, static_cast<uint16_t>(at))) {
      Report(w.context, DBG_INFO, kColorRed,
             "Clear Eeprom Parameters Fail, Flag = 0x%lX Reg = 0x%lX\n",
             static_cast<unsigned long>(w.mask), static_cast<unsigned long>(at));
      return code;
    }
  }
  return 0;
}

}  // namespace

uint32_t ClearEepromPara(IoRequest* context, Adapter* adapter, uint32_t mask) {
  OpTrace trace(context, adapter, "ClearEepromPara");
  const OptionValues& v = context->Values;
  if (v.ClrParaMask == 0) {
    return 0;
  }
  const Walk walk{context, adapter, mask & v.ClrParaMask, v.ClrParaValue, v.ClrParaSingleArg != 0};
  Report(context, DBG_INFO, 0, "Eeprom clear para - 0x%1x\n", walk.mask);
  const EepromTable& eeprom = context->Eeprom;
  const std::span<const uint8_t> content(eeprom.EepromShadow.data(), eeprom.EepromLimit);
  // Having no content area to walk counts as done, so the caller gets 0 and not an error.
  const std::optional<ContentArea> area = AreaBefore(eeprom.EepromSkipByte, eeprom.EepromLimit);
  if (!area) {
    return 0;
  }
  const uint8_t otpVer = context->HwSuppOtpVer;
  uint32_t result = 0;
  const auto visit = [&](uint32_t position, uint8_t type, RecordKind kind) {
    if (!IsAccessRecord(kind)) {
      return VisitStep::Continue;
    }
    // This check precedes the mask and address match, so an unsupported record stops the command
    // even when it was not selected.
    if (!ClearKindKnownToChip(kind, adapter->Family)) {
      result = E_PG_INPUT_ARGS_ERROR;
      return VisitStep::Stop;
    }
    const uint32_t size = RecordSize(type, otpVer);
    // A record running into the limit byte is no record: the tail behind the limit (error
    // status, write counter) must never be voided as part of it.
    if (size > eeprom.EepromLimit - position) {
      return VisitStep::Stop;
    }
    // The subspan stays inside content only because the size check above has passed.
    const uint32_t address = DecodeRecordAddress(kind, content.subspan(position, size));
    if (ClearMatches(kind, address, walk.mask, walk.value, walk.anyAddress)) {
      result = VoidRecord(walk, position, size);
    }
    return result != 0 ? VisitStep::Stop : VisitStep::Continue;
  };
  const auto read = [&content](uint32_t position, uint8_t& value) {
    value = content[position];
    return true;
  };
  WalkContent(*area, area->first, otpVer, read, visit);
  return result;
}
