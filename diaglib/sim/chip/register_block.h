// A register block: the part of a chip that owns a range of one register space and gives its
// registers their behaviour (command registers, windows, read-only straps).
#ifndef KVSIM_CHIP_REGISTER_BLOCK_H
#define KVSIM_CHIP_REGISTER_BLOCK_H

#include <cstdint>
#include <span>

namespace kvsim {

enum class Space : uint8_t { kUsb = 0, kPla = 1 };

class RegisterBlock {
 public:
  virtual ~RegisterBlock() = default;

  // The bus hands a block only bytes inside the ranges it was mapped at, one contiguous run of
  // one transfer at a time, with absolute register addresses. A write carries only the bytes
  // the transfer enabled.
  virtual void Read(Space space, uint32_t address, std::span<uint8_t> out) = 0;
  virtual void Write(Space space, uint32_t address, std::span<const uint8_t> data) = 0;

  // Back to the state the block has after power-on or a reset.
  virtual void PowerOn() {}
  // A reset by software (the chip's reset bit): as power-on, unless a block keeps some state
  // through it.
  virtual void SoftwareReset() { PowerOn(); }
};

}  // namespace kvsim

#endif  // KVSIM_CHIP_REGISTER_BLOCK_H
