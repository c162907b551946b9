/*
 * Changes some bits of a register by reading it, applying two masks and writing the same width
 * back, lowest byte first.
 */
#include "patch/device/register_change.h"

#include "patch/device/guarded_access.h"
#include "patch/device/op_trace.h"

uint32_t ApplyRegisterChange(IoRequest* context, Adapter* adapter, const RegisterChange& change) {
  OpTrace trace(context, adapter, change.name);
  uint8_t bytes[4] = {};
  if (ReadRegs(context, adapter, change.type, change.address, bytes, change.width) == 0) {
    return 0;
  }
  uint32_t value = 0;
  for (int i = change.width - 1; i >= 0; --i) {
    value = (value << 8) | bytes[i];
  }
  // The AND comes first, so a bit present in `set` ends as 1 even when `keep` drops it.
  value = (value & change.keep) | change.set;
  for (int i = 0; i < change.width; ++i) {
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  }
  return WriteRegs(context, adapter, change.type, change.address, bytes, change.width);
}
