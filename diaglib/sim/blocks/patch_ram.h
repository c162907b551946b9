// The instruction RAM that takes patch code, in the PLA and the USB space at 0xF800-0xFBFF. It
// is RAM: power-on clears it; a software reset clears the PLA side only. Every write it takes is
// logged (space, address, length), so a test can see in which pieces a patch arrived.
#ifndef KVSIM_BLOCKS_PATCH_RAM_H
#define KVSIM_BLOCKS_PATCH_RAM_H

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "diaglib/sim/chip/chip.h"

namespace kvsim {

inline constexpr uint32_t kPatchRamFirst = 0xF800;
inline constexpr uint32_t kPatchRamSize = 0x400;

struct PatchRamWrite {
  Space space;
  uint32_t address;
  uint32_t length;
  bool operator==(const PatchRamWrite&) const = default;
};

class PatchRam : public RegisterBlock {
 public:
  // Maps the RAM of both spaces.
  bool Attach(Chip& chip);

  void Read(Space space, uint32_t address, std::span<uint8_t> out) override;
  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;
  void PowerOn() override;
  // The USB side keeps its patch through a software reset: that patch reconnects the chip.
  void SoftwareReset() override;

  std::span<const uint8_t> bytes(Space space) const { return ram(space); }
  const std::vector<PatchRamWrite>& writes() const { return writes_; }
  void ClearLog() { writes_.clear(); }

 private:
  using Ram = std::array<uint8_t, kPatchRamSize>;
  Ram& ram(Space space) { return space == Space::kUsb ? usb_ : pla_; }
  const Ram& ram(Space space) const { return space == Space::kUsb ? usb_ : pla_; }

  Ram usb_{};
  Ram pla_{};
  std::vector<PatchRamWrite> writes_;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_PATCH_RAM_H
