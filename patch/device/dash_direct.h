// Direct requests of the 3480 family: the request's address is the tag 0x3320 and the
// register index travels where other requests carry byte enables and space.
#ifndef PATCH_DEVICE_DASH_DIRECT_H
#define PATCH_DEVICE_DASH_DIRECT_H

#include <cstdint>

#include "patch/base/io_request.h"

// Reads `length` bytes of register `index` into `destination`; the library's status.
uint32_t DashDirectRead(Adapter* adapter, uint16_t index, uint8_t* destination, uint16_t length);

// Writes, reads back and compares; the read-back status, or 0 on any failure (reported).
uint32_t DashDirectWrite(IoRequest* context, Adapter* adapter, uint16_t index, const uint8_t* data,
                         uint16_t length);

#endif  // PATCH_DEVICE_DASH_DIRECT_H
