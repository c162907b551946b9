// The hand-over of the serial-flash interface from the controller's firmware to the tool:
//   PLA 0xE85A (byte)   bit 3: the firmware is asked to let go of the interface
//   PLA 0xE8DE (dword)  bit 15: borrow request; bit 14: software drives the interface
//   PLA 0xE84E (dword)  bit 9: the interface is free (read-only); bit 15: software owns it
// After a request (0xE85A bit 3 or 0xE8DE bit 15 set) bit 9 of 0xE84E comes after a few reads
// of that register; a busy fault on 0xE84E keeps it from ever coming.
#ifndef KVSIM_BLOCKS_FLASH_BORROW_H
#define KVSIM_BLOCKS_FLASH_BORROW_H

#include <cstdint>

#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/faults/busy_faults.h"

namespace kvsim {

inline constexpr uint32_t kFlashStatus = 0xE84E;
inline constexpr uint32_t kFlashRelease = 0xE85A;
inline constexpr uint32_t kFlashBorrow = 0xE8DE;
inline constexpr uint32_t kFlashFree = 0x0200;  // in kFlashStatus
// How many reads of the status register pass between a request and the free bit.
inline constexpr int kFlashFreeReads = 2;

class FlashBorrow : public RegisterBlock {
 public:
  // `faults` (may be null) outlives the block.
  explicit FlashBorrow(const BusyFaults* faults) : faults_(faults) {}

  bool Attach(Chip& chip);

  void Read(Space space, uint32_t address, std::span<uint8_t> out) override;
  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;
  void PowerOn() override;

  bool requested() const { return requested_; }

 private:
  void Requested();

  const BusyFaults* faults_;
  uint32_t status_ = 0;
  uint8_t release_ = 0;
  uint32_t borrow_ = 0;
  bool requested_ = false;
  int reads_to_free_ = 0;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_FLASH_BORROW_H
