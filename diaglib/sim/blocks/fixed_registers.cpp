/*
 * Keeps a set of register bytes, each with its space, address, power-on value and mask of writable
 * bits. Add and AddBytes claim the range on the chip before storing cells, so a refused range
 * leaves nothing behind. Reads and writes then look up each byte on its own.
 */
#include "diaglib/sim/blocks/fixed_registers.h"

namespace kvsim {

bool FixedRegisters::Add(Chip& chip, Space space, uint32_t address, uint32_t bytes, uint64_t value,
                         uint64_t writable_mask) {
  // Zero bytes is refused first, since the end address would otherwise fall before the start.
  if (bytes == 0 || !chip.Map(space, address, address + bytes - 1, this)) {
    return false;
  }
  for (uint32_t i = 0; i < bytes; ++i) {
    // The lowest address gets the lowest byte. The shift limits a register to 8 bytes.
    const auto byte = static_cast<uint8_t>(value >> (8 * i));
    cells_.push_back(
        {space, address + i, byte, static_cast<uint8_t>(writable_mask >> (8 * i)), byte});
  }
  return true;
}

bool FixedRegisters::AddBytes(Chip& chip, Space space, uint32_t address,
                              const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || !chip.Map(space, address, address + bytes.size() - 1, this)) {
    return false;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    cells_.push_back({space, address + static_cast<uint32_t>(i), bytes[i], 0, bytes[i]});
  }
  return true;
}

FixedRegisters::Cell* FixedRegisters::Find(Space space, uint32_t address) {
  for (Cell& cell : cells_) {
    if (cell.space == space && cell.address == address) {
      return &cell;
    }
  }
  return nullptr;
}

void FixedRegisters::Read(Space space, uint32_t address, std::span<uint8_t> out) {
  for (size_t i = 0; i < out.size(); ++i) {
    const Cell* cell = Find(space, address + static_cast<uint32_t>(i));
    out[i] = cell != nullptr ? cell->value : 0;
  }
}

void FixedRegisters::Write(Space space, uint32_t address, std::span<const uint8_t> data) {
  for (size_t i = 0; i < data.size(); ++i) {
    if (Cell* cell = Find(space, address + static_cast<uint32_t>(i))) {
      // With value 0x5A and mask 0x0F, writing 0xFF gives 0x5F: the upper half keeps its bits.
      cell->value =
          static_cast<uint8_t>((cell->value & ~cell->writable) | (data[i] & cell->writable));
    }
  }
}

void FixedRegisters::PowerOn() {
  for (Cell& cell : cells_) {
    cell.value = cell.power_on;
  }
}

}  // namespace kvsim
