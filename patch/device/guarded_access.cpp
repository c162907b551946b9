/*
 * Wraps the direct transfers so that a failed one is followed by a check whether the adapter still
 * answers. Byte and block accesses go straight to ReadRegs or WriteRegs; words and DWORDs are
 * first converted to or from little-endian bytes in a small buffer. All of them end in Guard,
 * which records a lost adapter in the context and hands back the transfer's own status.
 */
#include "patch/device/guarded_access.h"

#include "patch/device/direct_access.h"
#include "patch/device/hw_check.h"

namespace {

// Passes `status` through; a failure runs the adapter check first.
uint32_t Guard(IoRequest* context, Adapter* adapter, uint32_t status) {
  // The check runs just for status 0. Passing it does not repeat the transfer or turn the failure
  // into a success; the caller still sees 0. DeviceLost is set here but not cleared.
  if (status == 0 && !CheckHwRetry(context, adapter)) {
    context->DeviceLost = 1;
  }
  return status;
}

// Starts at the highest byte, so 44 33 22 11 becomes 0x11223344 whatever the byte order of the
// host. A count above 4 would shift the first bytes out.
uint32_t FromLittleEndian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = (value << 8) | bytes[i];
  }
  return value;
}

void ToLittleEndian(uint32_t value, uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

uint32_t ReadValue(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address, int count,
                   uint32_t& value) {
  // Zeroed so that the conversion below reads defined bytes even when the transfer fails; value is
  // assigned in that case too, so callers must go by the status. The buffer limits count to 4.
  uint8_t bytes[4] = {};
  const uint32_t status =
      ReadRegs(context, adapter, type, address, bytes, static_cast<uint16_t>(count));
  value = FromLittleEndian(bytes, count);
  return status;
}

uint32_t WriteValue(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address, int count,
                    uint32_t value) {
  uint8_t bytes[4];
  // Fills the first count bytes and leaves the rest unset; the same count goes to WriteRegs, so
  // the unset ones are not sent.
  ToLittleEndian(value, bytes, count);
  return WriteRegs(context, adapter, type, address, bytes, static_cast<uint16_t>(count));
}

}  // namespace

uint32_t ReadRegs(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                  uint8_t* buffer, uint16_t length) {
  return Guard(context, adapter, DirectRead(context, adapter, type, address, buffer, length));
}

uint32_t ReadRegByte(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                     uint8_t& value) {
  return ReadRegs(context, adapter, type, address, &value, 1);
}

uint32_t ReadRegWord(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                     uint16_t& value) {
  uint32_t wide = 0;
  const uint32_t status = ReadValue(context, adapter, type, address, 2, wide);
  value = static_cast<uint16_t>(wide);
  return status;
}

uint32_t ReadRegDword(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                      uint32_t& value) {
  return ReadValue(context, adapter, type, address, 4, value);
}

uint32_t WriteRegs(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                   const uint8_t* data, uint16_t length) {
  return Guard(context, adapter, DirectWrite(context, adapter, type, address, data, length));
}

uint32_t WriteRegByte(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                      uint8_t value) {
  return WriteRegs(context, adapter, type, address, &value, 1);
}

uint32_t WriteRegWord(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                      uint16_t value) {
  return WriteValue(context, adapter, type, address, 2, value);
}

uint32_t WriteRegDword(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                       uint32_t value) {
  return WriteValue(context, adapter, type, address, 4, value);
}
