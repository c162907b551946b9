// The register through which software resets the chip or has it autoload again:
//   3320 family             USB 0xD800 (byte), bit 0 resets
//   3330 family, IC 6 to 9  USB 0xD430 (word), bit 2 resets; IC 8 only once bit 8 of USB
//                           0xD81C (word) is set, else the request is ignored
//   later 3330 chips, 3360  USB 0xCFFE (byte), bit 0 resets, bit 1 autoloads
// A reset brings the chip back to power-on and autoloads (the register reads 0 after it). An
// autoload replays the stored content into the live registers; its bit then reads set for a
// few reads and clears, unless a busy fault keeps the chip from finishing (no replay then).
#ifndef KVSIM_BLOCKS_RESET_CONTROL_H
#define KVSIM_BLOCKS_RESET_CONTROL_H

#include <cstdint>

#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/faults/busy_faults.h"

namespace kvsim {

// How many reads of the register show the autoload bit set before it clears.
inline constexpr int kAutoloadBusyReads = 3;

struct ResetRegister {
  uint16_t address;  // USB space
  uint8_t width;
  uint32_t reset_bit;
  uint32_t autoload_bit;    // 0: the register has none
  uint16_t enable_address;  // USB word whose bit must be set for a reset; 0: none
  uint32_t enable_bit;
};

// The reset register of a chip; nullptr for chips without one (the 3480).
const ResetRegister* ResetRegisterOf(const IcModel& ic);

class ResetControl : public RegisterBlock {
 public:
  // `faults` (may be null) outlives the block.
  ResetControl(Chip& chip, const ResetRegister& reg, const BusyFaults* faults)
      : chip_(chip), reg_(reg), faults_(faults) {}

  bool Attach();

  void Read(Space space, uint32_t address, std::span<uint8_t> out) override;
  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;
  void PowerOn() override;

  // Autoloads and resets the chip carried out since the adapter was built.
  uint32_t autoloads() const { return autoloads_; }
  uint32_t resets() const { return resets_; }

 private:
  bool StaysBusy() const;
  bool IsEnableRegister(uint32_t address) const;

  Chip& chip_;
  ResetRegister reg_;
  const BusyFaults* faults_;
  uint32_t value_ = 0;
  uint32_t enable_ = 0;
  int busy_reads_ = 0;
  uint32_t autoloads_ = 0;
  uint32_t resets_ = 0;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_RESET_CONTROL_H
