/*
 * Reads and writes 16-bit words low byte first in the image, wrapping the index first so that any
 * index lands inside a fitted part.
 */
#include "diaglib/sim/blocks/eeprom_cells.h"

namespace kvsim {

uint16_t EepromCells::Read(uint32_t index) const {
  if (!fitted()) {
    return 0xFFFF;
  }
  const size_t at = At(index);
  return static_cast<uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
}

void EepromCells::Write(uint32_t index, uint16_t value) {
  if (!fitted()) {
    return;
  }
  const size_t at = At(index);
  bytes_[at] = static_cast<uint8_t>(value);
  bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace kvsim
