// Registers whose bits are straps fixed in the silicon (TCR, option and packaging registers,
// lot code). Only bits a register declares writable take writes; the rest keep their value.
#ifndef KVSIM_BLOCKS_FIXED_REGISTERS_H
#define KVSIM_BLOCKS_FIXED_REGISTERS_H

#include <cstdint>
#include <vector>

#include "diaglib/sim/chip/chip.h"

namespace kvsim {

class FixedRegisters : public RegisterBlock {
 public:
  // Adds `bytes` bytes at `address` holding `value` (little-endian) and maps them on `chip`.
  // False when the range is taken.
  bool Add(Chip& chip, Space space, uint32_t address, uint32_t bytes, uint64_t value,
           uint64_t writable_mask = 0);
  // Adds a byte string (a lot code, say) read-only.
  bool AddBytes(Chip& chip, Space space, uint32_t address, const std::vector<uint8_t>& bytes);

  void Read(Space space, uint32_t address, std::span<uint8_t> out) override;
  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;
  void PowerOn() override;

 private:
  struct Cell {
    Space space;
    uint32_t address;
    uint8_t power_on;
    uint8_t writable;
    uint8_t value;
  };
  Cell* Find(Space space, uint32_t address);

  std::vector<Cell> cells_;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_FIXED_REGISTERS_H
