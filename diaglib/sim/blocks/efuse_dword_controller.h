// The DWORD-access eFuse controller of the 3360 family. The array has two blocks of 1 KB: block
// 0 holds the content, block 1 cancels it (a DWORD burnt to 0 in block 1 makes the DWORD at the
// same place of block 0 read 0). A read request (bit 15 of PLA 0xDD04) loads the data register
// 0xDD00 with what the chip reads and the backup-bank registers 0xDD12 and 0xDD16 with the raw
// DWORDs of both blocks; a program request (bit 14) burns the data register's 0 bits.
#ifndef KVSIM_BLOCKS_EFUSE_DWORD_CONTROLLER_H
#define KVSIM_BLOCKS_EFUSE_DWORD_CONTROLLER_H

#include <cstdint>

#include "diaglib/sim/blocks/efuse_array.h"
#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/faults/efuse_faults.h"

namespace kvsim {

inline constexpr uint32_t kEfuseBlockDwords = 256;  // 1 KB per block

class EfuseDwordController : public RegisterBlock {
 public:
  // `faults` (may be null) outlives the controller.
  explicit EfuseDwordController(EfuseArray array, const EfuseFaults* faults = nullptr)
      : array_(array), faults_(faults) {}

  bool Attach(Chip& chip);

  void Read(Space space, uint32_t address, std::span<uint8_t> out) override;
  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;
  void PowerOn() override;

  // What a read request of DWORD `index` (0..511) returns in the data register.
  uint32_t EffectiveDword(uint32_t index) const;

 private:
  static constexpr uint16_t kRead = 0x8000;
  static constexpr uint16_t kProgram = 0x4000;
  static constexpr uint16_t kIndexMask = 0x01FF;

  void StartCommand();
  bool ProgramEnabled() const;
  bool StaysBusy() const;
  uint32_t UnburnableBits(uint32_t index) const;

  EfuseArray array_;
  const EfuseFaults* faults_;
  uint32_t data_ = 0;
  uint16_t command_ = 0;
  uint32_t bank0_ = 0;
  uint32_t bank1_ = 0;
  int busy_reads_ = 0;
  uint8_t enable_ = 0;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_EFUSE_DWORD_CONTROLLER_H
