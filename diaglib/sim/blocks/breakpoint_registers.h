// The breakpoint registers that let patch code run, in the PLA and the USB space: 0xFC26
// control, 0xFC28-0xFC36 breakpoint addresses, 0xFC38 enable and, on the later chips, more
// addresses up to 0xFC48. A breakpoint set in one of them sends the controller into the patch
// RAM, so the tool must clear them all before it changes that RAM or hands the chip back.
// Power-on clears them; a software reset clears the PLA side only.
#ifndef KVSIM_BLOCKS_BREAKPOINT_REGISTERS_H
#define KVSIM_BLOCKS_BREAKPOINT_REGISTERS_H

#include <array>
#include <cstdint>
#include <span>

#include "diaglib/sim/chip/chip.h"

namespace kvsim {

inline constexpr uint32_t kBreakpointFirst = 0xFC26;
inline constexpr uint32_t kBreakpointLast = 0xFC49;

class BreakpointRegisters : public RegisterBlock {
 public:
  // Maps the registers of both spaces.
  bool Attach(Chip& chip);

  void Read(Space space, uint32_t address, std::span<uint8_t> out) override;
  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;
  void PowerOn() override;
  // The USB side keeps its patch through a software reset: that patch reconnects the chip.
  void SoftwareReset() override;

  // The 16-bit register at `address` (even, inside the range).
  uint16_t Word(Space space, uint32_t address) const;
  // True while any register of `space` is not zero.
  bool Armed(Space space) const;

 private:
  static constexpr size_t kBytes = kBreakpointLast - kBreakpointFirst + 1;
  using Bytes = std::array<uint8_t, kBytes>;
  Bytes& bytes(Space space) { return space == Space::kUsb ? usb_ : pla_; }
  const Bytes& bytes(Space space) const { return space == Space::kUsb ? usb_ : pla_; }

  Bytes usb_{};
  Bytes pla_{};
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_BREAKPOINT_REGISTERS_H
