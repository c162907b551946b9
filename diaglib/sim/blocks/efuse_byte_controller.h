// The byte-access eFuse controller of the 3320 and 3330 families: one register at PLA 0xDD00
// takes read (bit 31) and program (bit 30) requests for a 16-bit word and returns the word as a
// 17-bit field with the marker bit inserted.
#ifndef KVSIM_BLOCKS_EFUSE_BYTE_CONTROLLER_H
#define KVSIM_BLOCKS_EFUSE_BYTE_CONTROLLER_H

#include <cstdint>

#include "diaglib/sim/blocks/efuse_array.h"
#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/faults/efuse_faults.h"

namespace kvsim {

class EfuseByteController : public RegisterBlock {
 public:
  // `markers_intact`: the array is in its default format, every word's marker bit reads 1. A
  // chip programmed in another format reads 0 there. `faults` (may be null) outlives the
  // controller.
  EfuseByteController(EfuseArray array, bool markers_intact, const EfuseFaults* faults = nullptr)
      : array_(array), markers_intact_(markers_intact), faults_(faults) {}

  bool Attach(Chip& chip);

  void Read(Space space, uint32_t address, std::span<uint8_t> out) override;
  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;
  void PowerOn() override;

 private:
  static constexpr uint32_t kRead = 0x80000000u;
  static constexpr uint32_t kProgram = 0x40000000u;

  void StartCommand();
  bool ProgramEnabled() const;
  bool StaysBusy() const;

  EfuseArray array_;
  bool markers_intact_;
  const EfuseFaults* faults_;
  uint32_t register_ = 0;
  int busy_reads_ = 0;
  uint8_t enable_ = 0;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_EFUSE_BYTE_CONTROLLER_H
