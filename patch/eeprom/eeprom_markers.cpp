/*
 * Writes marker bytes and the six-byte node ID through EepromWriteBytes. The single-byte setters
 * return its result unchanged, while the node-ID writer turns a failure into its own error code
 * and updates the request's EepromTable only once the bytes are written, so a failed run leaves
 * the remembered node ID as it was.
 */
#include "patch/eeprom/eeprom_markers.h"

#include <algorithm>
#include <span>

#include "patch/autoload/record_kind.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/eeprom/eeprom_stage.h"

namespace {

constexpr uint8_t kNodeIdBytes = 6;

uint32_t SetByte(IoRequest* context, Adapter* adapter, uint16_t offset, uint8_t value) {
  const uint8_t bytes[1] = {value};
  return EepromWriteBytes(context, adapter, offset, bytes);
}

}  // namespace

uint32_t EepromWriteEndOfAutoload(IoRequest* context, Adapter* adapter, uint16_t offset) {
  OpTrace trace(context, adapter, "EepromWriteEndOfAutoload");
  return SetByte(context, adapter, offset, kEndOfAutoloadByte);
}

uint32_t EepromWriteInvalidCommand(IoRequest* context, Adapter* adapter, uint16_t offset) {
  OpTrace trace(context, adapter, "EepromWriteInvalidCommand");
  return SetByte(context, adapter, offset, kInvalidCommandByte);
}

uint32_t EepromWriteByte(IoRequest* context, Adapter* adapter, uint16_t offset, uint8_t value) {
  return SetByte(context, adapter, offset, value);
}

uint32_t EepromWriteNODEID(IoRequest* context, Adapter* adapter, uint8_t length,
                           const uint8_t* nodeId) {
  OpTrace trace(context, adapter, "EepromWriteNODEID");
  EepromTable& eeprom = context->Eeprom;
  // Length and pointer are tested before the span is built, so a bad request writes nothing.
  // Clearing bit 0 starts the write on a word: an EepromNodeIdVer of 3 gives byte 2.
  if (length != kNodeIdBytes || nodeId == nullptr ||
      EepromWriteBytes(context, adapter, eeprom.EepromNodeIdVer & ~1u,
                       std::span(nodeId, kNodeIdBytes)) != 0) {
    Report(context, DBG_INFO, kColorRed, "EepromWriteNODEID write data error!!!\n");
    return E_PG_EEPROM_WRITE;
  }
  std::copy(nodeId, nodeId + kNodeIdBytes, eeprom.NodeId.begin());
  eeprom.NodeIdWritten = 1;
  return 0;
}
