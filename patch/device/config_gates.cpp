/*
 * Opens and closes the PLA and USB configuration gates. Each function hands one table row to
 * ApplyRegisterChange, which keeps the bits of the row's mask and then sets the bits of its last
 * column: opening the PLA gate turns 0x15 into 0xD5.
 */
#include "patch/device/config_gates.h"

#include <array>

#include "patch/device/register_change.h"
#include "patch/device/register_type.h"

namespace {

// The values index kGates, so the rows there must stay in this order.
enum Gate : uint8_t { PLA_ENABLE = 0, PLA_DISABLE = 1, USB_ENABLE = 2, USB_DISABLE = 3 };

// clang-format off
constexpr std::array<RegisterChange, 4> kGates{{
  {"PLAConfigEnable",  REG_PLA, 0xE81C, 1, 0xFF,               0xC0},
  {"PLAConfigDisable", REG_PLA, 0xE81C, 1, 0x3F,               0},
  {"USBConfigEnable",  REG_USB, 0xD428, 4, 0xFFFFFFFF,         0x8000},
  {"USBConfigDisable", REG_USB, 0xD428, 4, ~uint32_t{0x8000},  0},
}};
// clang-format on

}  // namespace

uint32_t PLAConfigEnable(IoRequest* context, Adapter* adapter) {
  return ApplyRegisterChange(context, adapter, kGates[PLA_ENABLE]);
}

uint32_t PLAConfigDisable(IoRequest* context, Adapter* adapter) {
  return ApplyRegisterChange(context, adapter, kGates[PLA_DISABLE]);
}

uint32_t USBConfigEnable(IoRequest* context, Adapter* adapter) {
  return ApplyRegisterChange(context, adapter, kGates[USB_ENABLE]);
}

uint32_t USBConfigDisable(IoRequest* context, Adapter* adapter) {
  return ApplyRegisterChange(context, adapter, kGates[USB_DISABLE]);
}
