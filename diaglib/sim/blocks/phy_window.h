// The PHY window in the PLA space: the base register 0xE86C selects a 4 KB page of PHY
// registers, which then appear at PLA 0xB000-0xBFFF as little-endian 16-bit words.
#ifndef KVSIM_BLOCKS_PHY_WINDOW_H
#define KVSIM_BLOCKS_PHY_WINDOW_H

#include <cstdint>

#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/chip/phy.h"

namespace kvsim {

inline constexpr uint32_t kPhyBaseRegister = 0xE86C;
inline constexpr uint32_t kPhyWindowFirst = 0xB000;
inline constexpr uint32_t kPhyWindowLast = 0xBFFF;

class PhyWindow : public RegisterBlock {
 public:
  explicit PhyWindow(Phy& phy) : phy_(phy) {}

  // Maps the base register and the window on the chip's PLA space.
  bool Attach(Chip& chip);

  void Read(Space space, uint32_t address, std::span<uint8_t> out) override;
  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;
  void PowerOn() override { base_ = kPowerOnBase; }

  uint16_t base() const { return base_; }

 private:
  static constexpr uint16_t kPowerOnBase = 0xA000;

  uint8_t ReadByte(uint32_t address) const;
  uint16_t PhyRegisterAt(uint32_t address) const;

  Phy& phy_;
  uint16_t base_ = kPowerOnBase;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_PHY_WINDOW_H
