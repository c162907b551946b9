#include "patch/device/byte_enable.h"

#include <algorithm>
#include <array>

namespace {

// High nibble by where the data end inside their last double word.
constexpr std::array<uint8_t, 4> kLastDwordEnables{0xF0, 0x10, 0x30, 0x70};

}  // namespace

uint8_t ByteEnableMask(uint32_t address, uint32_t length) {
  const uint32_t offset = address & 3;
  const uint32_t firstEnd = std::min<uint32_t>(offset + length, 4);
  uint8_t mask = 0;
  for (uint32_t bit = offset; bit < firstEnd; ++bit) {
    mask = static_cast<uint8_t>(mask | (1u << bit));
  }
  if (offset + length > 4) {
    mask = static_cast<uint8_t>(mask | kLastDwordEnables[(address + length) & 3]);
  }
  return mask;
}
