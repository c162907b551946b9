// Helpers for blocks that keep a register as an integer but are reached byte by byte.
#ifndef KVSIM_CHIP_REGISTER_BYTES_H
#define KVSIM_CHIP_REGISTER_BYTES_H

#include <cstdint>
#include <span>

namespace kvsim {

// True when an access of `length` bytes at `address` covers byte `byte_address`.
inline bool Covers(uint32_t address, size_t length, uint32_t byte_address) {
  return byte_address >= address && byte_address - address < length;
}

// True when the access and the `width`-byte register at `base` share a byte.
inline bool Overlaps(uint32_t address, size_t length, uint32_t base, uint32_t width) {
  return address < base + width && base < address + length;
}

// Copies the bytes of the `width`-byte little-endian register `value` at `base` that the access
// at `address` covers into the matching places of `out`.
inline void CopyOut(uint64_t value, uint32_t base, uint32_t width, uint32_t address,
                    std::span<uint8_t> out) {
  for (uint32_t i = 0; i < width; ++i) {
    if (Covers(address, out.size(), base + i)) {
      out[base + i - address] = static_cast<uint8_t>(value >> (8 * i));
    }
  }
}

// `value` with the bytes the write at `address` carries for the register at `base` replaced.
inline uint64_t MergeIn(uint64_t value, uint32_t base, uint32_t width, uint32_t address,
                        std::span<const uint8_t> data) {
  for (uint32_t i = 0; i < width; ++i) {
    if (Covers(address, data.size(), base + i)) {
      const unsigned shift = 8 * i;
      value = (value & ~(uint64_t{0xFF} << shift)) | (uint64_t{data[base + i - address]} << shift);
    }
  }
  return value;
}

}  // namespace kvsim

#endif  // KVSIM_CHIP_REGISTER_BYTES_H
