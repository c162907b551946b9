// A read-modify-write of one register through the guarded access: bits set, bits kept.
#ifndef PATCH_DEVICE_REGISTER_CHANGE_H
#define PATCH_DEVICE_REGISTER_CHANGE_H

#include <cstdint>

#include "patch/base/io_request.h"

struct RegisterChange {
  const char* name;  // the operation, for its traces
  uint8_t type;
  uint16_t address;
  uint8_t width;  // 1, 2 or 4 bytes
  uint32_t keep;  // new = (old AND keep) OR set
  uint32_t set;
};

// Traces entry and exit under the change's name. A failed read writes nothing: a value made
// from a register that could not be read would clobber its other bits. Returns the status of
// the last transfer (0 on failure).
uint32_t ApplyRegisterChange(IoRequest* context, Adapter* adapter, const RegisterChange& change);

#endif  // PATCH_DEVICE_REGISTER_CHANGE_H
