// The register access nearly every caller uses: a transfer, and after a failed one the check
// whether the adapter is still there; when it is not, DeviceLost is set and the flows stop.
// Each returns the transfer status: non-zero for success, 0 for failure. Multi-byte values are
// little-endian, as the registers hold them.
#ifndef PATCH_DEVICE_GUARDED_ACCESS_H
#define PATCH_DEVICE_GUARDED_ACCESS_H

#include <cstdint>

#include "patch/base/io_request.h"

uint32_t ReadRegs(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                  uint8_t* buffer, uint16_t length);
uint32_t ReadRegByte(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                     uint8_t& value);
uint32_t ReadRegWord(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                     uint16_t& value);
uint32_t ReadRegDword(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                      uint32_t& value);

uint32_t WriteRegs(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                   const uint8_t* data, uint16_t length);
uint32_t WriteRegByte(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                      uint8_t value);
uint32_t WriteRegWord(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                      uint16_t value);
uint32_t WriteRegDword(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                       uint32_t value);

#endif  // PATCH_DEVICE_GUARDED_ACCESS_H
