// The serial EEPROM part beside the chip, over its image (eeprom.bin): 16-bit words, word w
// in bytes 2w (low) and 2w + 1 (high). The part decodes only the address bits it has, so a
// word index wraps at its word count: a 93C56 or a 256-byte two-wire part answers index 128
// with word 0. Without a part (an empty image) nothing drives the data line: reads give
// 0xFFFF and writes go nowhere.
#ifndef KVSIM_BLOCKS_EEPROM_CELLS_H
#define KVSIM_BLOCKS_EEPROM_CELLS_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace kvsim {

class EepromCells {
 public:
  explicit EepromCells(std::span<uint8_t> bytes) : bytes_(bytes) {}

  bool fitted() const { return bytes_.size() >= 2; }
  size_t words() const { return bytes_.size() / 2; }

  // The word the part answers for `index`.
  uint32_t Wrap(uint32_t index) const { return fitted() ? index % words() : index; }
  uint16_t Read(uint32_t index) const;
  void Write(uint32_t index, uint16_t value);

 private:
  size_t At(uint32_t index) const { return 2 * size_t{Wrap(index)}; }

  std::span<uint8_t> bytes_;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_EEPROM_CELLS_H
