#include "patch/eeprom/eeprom_clear_para.h"

#include <span>

#include "patch/autoload/clear_para_kinds.h"
#include "patch/autoload/record_layout.h"
#include "patch/device/op_trace.h"
#include "patch/eeprom/eeprom_markers.h"
#include "patch/run/print.h"
#include "patch/run/result_codes.h"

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
  uint32_t position = eeprom.EepromSkipByte;
  while (position < eeprom.EepromLimit) {
    const uint8_t type = content[position];
    const RecordKind kind = ClassifyRecord(type, context->HwSuppOtpVer);
    if (kind == RecordKind::EndOfAutoload) {
      return 0;
    }
    if (!IsAccessRecord(kind)) {
      ++position;
      continue;
    }
    if (!ClearKindKnownToChip(kind, adapter->Family)) {
      return E_PG_INPUT_ARGS_ERROR;
    }
    const uint32_t size = RecordSize(type, context->HwSuppOtpVer);
    // A record running into the limit byte is no record: the tail behind the limit (error
    // status, write counter) must never be voided as part of it.
    if (size > eeprom.EepromLimit - position) {
      return 0;
    }
    const uint32_t address = DecodeRecordAddress(kind, content.subspan(position, size));
    if (ClearMatches(kind, address, walk.mask, walk.value, walk.anyAddress)) {
      if (const uint32_t code = VoidRecord(walk, position, size)) {
        return code;
      }
    }
    position += size;
  }
  return 0;
}
