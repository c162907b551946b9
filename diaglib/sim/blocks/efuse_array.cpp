/*
 * Reads put little-endian words and DWORDs together from the byte image, and burns go into it one
 * byte at a time. A read that would run past the end gives all ones, and a burn skips the bytes
 * that lie there.
 */
#include "diaglib/sim/blocks/efuse_array.h"

namespace kvsim {

uint16_t EfuseArray::Word(size_t word) const {
  const size_t p = 2 * word;
  if (p + 1 >= cells_.size()) {
    return 0xFFFF;
  }
  return static_cast<uint16_t>(cells_[p] | (cells_[p + 1] << 8));
}

uint32_t EfuseArray::Dword(size_t index) const {
  const size_t p = 4 * index;
  if (p + 3 >= cells_.size()) {
    return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(cells_[p]) | (static_cast<uint32_t>(cells_[p + 1]) << 8) |
         (static_cast<uint32_t>(cells_[p + 2]) << 16) |
         (static_cast<uint32_t>(cells_[p + 3]) << 24);
}

void EfuseArray::BurnByte(size_t position, uint8_t pattern) {
  if (position < cells_.size()) {
    // The AND can only clear bits: 0xA5 burnt with 0x5A becomes 0x00, and 0xFF changes nothing.
    cells_[position] &= pattern;
  }
}

void EfuseArray::BurnWord(size_t word, uint16_t pattern) {
  BurnByte(2 * word, static_cast<uint8_t>(pattern));
  BurnByte(2 * word + 1, static_cast<uint8_t>(pattern >> 8));
}

void EfuseArray::BurnDword(size_t index, uint32_t pattern) {
  for (size_t i = 0; i < 4; ++i) {
    BurnByte(4 * index + i, static_cast<uint8_t>(pattern >> (8 * i)));
  }
}

}  // namespace kvsim
