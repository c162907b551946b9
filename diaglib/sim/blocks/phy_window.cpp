/*
 * Turns byte accesses in the PLA space into 16-bit accesses to PHY registers. Reads and writes
 * both find their register through PhyRegisterAt, which depends on the base written beforehand.
 */
#include "diaglib/sim/blocks/phy_window.h"

namespace kvsim {

bool PhyWindow::Attach(Chip& chip) {
  return chip.Map(Space::kPla, kPhyBaseRegister, kPhyBaseRegister + 1, this) &&
         chip.Map(Space::kPla, kPhyWindowFirst, kPhyWindowLast, this);
}

// The PHY register (OCP address) behind the even window byte at or below `address`.
uint16_t PhyWindow::PhyRegisterAt(uint32_t address) const {
  // Only the top four bits of the base count. With base 0xA000, address 0xB405 has offset 0x405,
  // loses bit 0 and gives register 0xA404.
  return static_cast<uint16_t>((base_ & 0xF000u) | ((address - kPhyWindowFirst) & 0x0FFEu));
}

uint8_t PhyWindow::ReadByte(uint32_t address) const {
  if (address == kPhyBaseRegister || address == kPhyBaseRegister + 1) {
    return static_cast<uint8_t>(base_ >> (8 * (address - kPhyBaseRegister)));
  }
  const uint16_t value = phy_.Read(PhyRegisterAt(address));
  return static_cast<uint8_t>((address & 1u) != 0 ? value >> 8 : value);
}

void PhyWindow::Read(Space, uint32_t address, std::span<uint8_t> out) {
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = ReadByte(address + static_cast<uint32_t>(i));
  }
}

void PhyWindow::Write(Space, uint32_t address, std::span<const uint8_t> data) {
  size_t i = 0;
  while (i < data.size()) {
    const uint32_t at = address + static_cast<uint32_t>(i);
    if (at == kPhyBaseRegister || at == kPhyBaseRegister + 1) {
      const unsigned shift = 8 * (at - kPhyBaseRegister);
      // Writing 0xC0 to the upper byte (shift 8) turns base 0xA000 into 0xC000.
      base_ = static_cast<uint16_t>((base_ & ~(0xFFu << shift)) | (data[i] << shift));
      ++i;
      continue;
    }
    // Both halves of a PHY register in one write reach the PHY as one 16-bit write.
    const uint16_t reg = PhyRegisterAt(at);
    // The present value supplies the half that a single-byte write does not touch.
    uint16_t value = phy_.Read(reg);
    const bool high = (at & 1u) != 0;
    value = high ? static_cast<uint16_t>((value & 0x00FF) | (data[i] << 8))
                 : static_cast<uint16_t>((value & 0xFF00) | data[i]);
    ++i;
    // Three bytes from 0xB405 become a high-half write to 0xA404 and one full write to 0xA406.
    if (!high && i < data.size()) {
      value = static_cast<uint16_t>((value & 0x00FF) | (data[i] << 8));
      ++i;
    }
    phy_.Write(reg, value);
  }
}

}  // namespace kvsim
