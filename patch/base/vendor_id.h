// The vendor's own USB vendor ID. Chips leave the factory with it; customer products may
// carry their own (see OemIdCheck), which the driver checks treat differently.
#ifndef PATCH_BASE_VENDOR_ID_H
#define PATCH_BASE_VENDOR_ID_H

#include <cstdint>

inline constexpr uint16_t kVendorUsbVendorId = 0x3A7E;

#endif  // PATCH_BASE_VENDOR_ID_H
