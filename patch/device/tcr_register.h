// The chip's TCR (type and revision) register, read by identification and by the check that
// an adapter is still the chip it was.
#ifndef PATCH_DEVICE_TCR_REGISTER_H
#define PATCH_DEVICE_TCR_REGISTER_H

#include <cstdint>

#include "patch/base/io_request.h"

inline constexpr uint16_t kTcrRegister = 0xE612;      // PLA
inline constexpr uint16_t kDashTcrRegister = 0x0040;  // USB, a raw request on the 3480 family

// One read of the PLA TCR, without retry; false when the transfer failed.
bool ReadTcrRegister(IoRequest* context, Adapter* adapter, uint16_t& value);

// The 3480 family's raw 4-byte request for its TCR; false when the library refused it.
bool ReadDashTcrRegister(Adapter* adapter, uint32_t& value);

#endif  // PATCH_DEVICE_TCR_REGISTER_H
