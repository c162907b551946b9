/*
 * Keeps the LED register as one 16-bit word of fixed storage and counts a write only when the
 * value read after it differs from the one before.
 */
#include "diaglib/sim/blocks/led_register.h"

namespace kvsim {

bool LedRegister::Attach(Chip& chip) {
  return Add(chip, Space::kPla, kLedRegister, 2, kLedPowerOn, 0xFFFF);
}

uint16_t LedRegister::value() {
  uint8_t bytes[2] = {};
  Read(Space::kPla, kLedRegister, bytes);
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

void LedRegister::Write(Space space, uint32_t address, std::span<const uint8_t> data) {
  const uint16_t before = value();
  FixedRegisters::Write(space, address, data);
  if (value() != before) {
    ++toggles_;
  }
}

}  // namespace kvsim
