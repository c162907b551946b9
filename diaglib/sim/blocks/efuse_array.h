// The fuses themselves, over the eFuse image. A fuse can only be burnt: bits go from 1 to 0 and
// never back.
#ifndef KVSIM_BLOCKS_EFUSE_ARRAY_H
#define KVSIM_BLOCKS_EFUSE_ARRAY_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace kvsim {

class EfuseArray {
 public:
  explicit EfuseArray(std::span<uint8_t> cells) : cells_(cells) {}

  size_t size() const { return cells_.size(); }
  uint16_t Word(size_t word) const;    // little-endian, bytes 2w and 2w + 1
  uint32_t Dword(size_t index) const;  // little-endian, bytes 4i .. 4i + 3

  // Burns the bits that are 0 in `pattern`; a 1 bit leaves its fuse as it is.
  void BurnWord(size_t word, uint16_t pattern);
  void BurnDword(size_t index, uint32_t pattern);

 private:
  void BurnByte(size_t position, uint8_t pattern);

  std::span<uint8_t> cells_;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_EFUSE_ARRAY_H
