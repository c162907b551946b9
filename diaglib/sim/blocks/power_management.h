// The power-management registers of a chip: the power-saving settings, the MAC's Tx/Rx
// enables, the USB link's U1/U2 timers, the chip side of ALDPS and the clock gate that
// programming closes. They hold what is written and come up with the chip's power-on values,
// which are the values the tool restores when it leaves programming mode.
#ifndef KVSIM_BLOCKS_POWER_MANAGEMENT_H
#define KVSIM_BLOCKS_POWER_MANAGEMENT_H

#include <cstdint>

#include "diaglib/sim/blocks/fixed_registers.h"
#include "diaglib/sim/catalog/chip_catalog.h"

namespace kvsim {

inline constexpr uint32_t kTxRxControl = 0xE813;  // PLA byte; bits 3-2 enable Tx and Rx

// What the registers say about the chip, for tests.
struct PowerState {
  bool tx_rx = false;         // the MAC sends and receives
  bool power_saving = false;  // the chip's power saving is on
  bool u1u2 = false;          // the USB link may enter U1/U2
  bool operator==(const PowerState&) const = default;
};

class PowerManagement : public FixedRegisters {
 public:
  explicit PowerManagement(const IcModel& ic) : ic_(ic) {}

  // Adds the registers of the chip's family and IC code to `chip`.
  bool Attach(Chip& chip);

  PowerState State();

 private:
  uint32_t Value(Space space, uint32_t address, uint32_t width);

  IcModel ic_;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_POWER_MANAGEMENT_H
