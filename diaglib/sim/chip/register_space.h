// One 64 KB register space of a chip (USB or PLA). Addresses that no block owns behave as plain
// registers: they hold what was last written and start from their power-on values.
#ifndef KVSIM_CHIP_REGISTER_SPACE_H
#define KVSIM_CHIP_REGISTER_SPACE_H

#include <cstdint>
#include <span>
#include <vector>

#include "diaglib/sim/chip/register_block.h"

namespace kvsim {

inline constexpr uint32_t kSpaceSize = 0x10000;

class RegisterSpace {
 public:
  explicit RegisterSpace(Space space);

  Space space() const { return space_; }

  // Power-on value of plain registers; little-endian for multi-byte values.
  void SetPowerOn(uint32_t address, std::span<const uint8_t> bytes);
  void SetPowerOn16(uint32_t address, uint16_t value);
  void SetPowerOn32(uint32_t address, uint32_t value);

  // Gives [first, last] to `block` (not owned). Ranges never overlap; false when they would.
  bool Map(uint32_t first, uint32_t last, RegisterBlock* block);

  // False when the range leaves the space; nothing is touched then.
  bool Read(uint32_t address, std::span<uint8_t> out);
  bool Write(uint32_t address, std::span<const uint8_t> data);

  // Plain registers back to their power-on values (blocks are reset by their owner).
  void PowerOn();

 private:
  struct Mapping {
    uint32_t first;
    uint32_t last;
    RegisterBlock* block;
  };
  // The mapping that holds `address`, or the next one above it (nullptr when none).
  const Mapping* MappingAtOrAfter(uint32_t address) const;

  template <typename Bytes, typename OnBlock, typename OnPlain>
  void Walk(uint32_t address, Bytes bytes, OnBlock on_block, OnPlain on_plain) const;

  Space space_;
  std::vector<uint8_t> power_on_;
  std::vector<uint8_t> live_;
  std::vector<Mapping> mappings_;  // sorted by address
};

}  // namespace kvsim

#endif  // KVSIM_CHIP_REGISTER_SPACE_H
