// The LED register (PLA 0xDD90) of the 3320 and 3330 families. Its high byte selects the LED
// pattern: 0x0C is the normal pattern; the tool blinks an adapter by switching to another and
// back. The register counts every write that changes it, so a test can count the blinks.
#ifndef KVSIM_BLOCKS_LED_REGISTER_H
#define KVSIM_BLOCKS_LED_REGISTER_H

#include <cstdint>

#include "diaglib/sim/blocks/fixed_registers.h"

namespace kvsim {

inline constexpr uint32_t kLedRegister = 0xDD90;
inline constexpr uint16_t kLedPowerOn = 0x0CFF;

class LedRegister : public FixedRegisters {
 public:
  bool Attach(Chip& chip);

  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;

  uint16_t value();
  // Writes that changed the register since the adapter was built (power-on does not count).
  uint32_t toggles() const { return toggles_; }

 private:
  uint32_t toggles_ = 0;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_LED_REGISTER_H
