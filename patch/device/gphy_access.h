// 16-bit access to the PHY's registers through the chip's GPHY window: the base register
// selects the PHY page, the PHY's registers then appear as PLA registers at `offset`.
#ifndef PATCH_DEVICE_GPHY_ACCESS_H
#define PATCH_DEVICE_GPHY_ACCESS_H

#include <cstdint>

#include "patch/base/io_request.h"

inline constexpr uint32_t GPHY_READ_FAIL = 176;
inline constexpr uint32_t GPHY_WRITE_FAIL = 177;

// PLA register that selects the page of the window.
inline constexpr uint16_t kGphyBaseRegister = 0xE86C;

// Chips with the profile flag GphyDirectRead read with one raw request with byte enables;
// the others read 16-bit registers (an odd offset from two reads). 0 or GPHY_READ_FAIL.
uint32_t ReadGPhyUshort(IoRequest* context, Adapter* adapter, uint16_t base, uint16_t offset,
                        uint16_t& value);

// An odd offset is written as two halves, each merged into the register it shares.
// 0 or GPHY_WRITE_FAIL.
uint32_t WriteGPhyUshort(IoRequest* context, Adapter* adapter, uint16_t base, uint16_t offset,
                         uint16_t value);

#endif  // PATCH_DEVICE_GPHY_ACCESS_H
