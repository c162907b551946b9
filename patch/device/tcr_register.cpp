/*
 * Reads the TCR by two routes, a two-byte PLA read or a raw four-byte USB request, and leaves
 * `value` unchanged on failure.
 */
#include "patch/device/tcr_register.h"

#include <cstring>

#include "kvldiag.h"
#include "patch/device/direct_access.h"
#include "patch/device/register_type.h"

bool ReadTcrRegister(IoRequest* context, Adapter* adapter, uint16_t& value) {
  uint8_t bytes[2] = {};
  if (DirectRead(context, adapter, REG_PLA_NO_RETRY, kTcrRegister, bytes, 2) == 0) {
    return false;
  }
  value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

bool ReadDashTcrRegister(Adapter* adapter, uint32_t& value) {
  KvlRegRequest request;
  std::memset(&request, 0, sizeof request);
  request.Address = kDashTcrRegister;
  request.Length = 4;
  request.Space = KVL_SPACE_USB;
  if (API_DirectReadRegister(&adapter->Device, &request) == 0) {
    return false;
  }
  // The top byte is widened before its shift, because a byte of 0x80 or more shifted by 24 does
  // not fit a signed int.
  value = request.Data[0] | (request.Data[1] << 8) | (request.Data[2] << 16) |
          (static_cast<uint32_t>(request.Data[3]) << 24);
  return true;
}
