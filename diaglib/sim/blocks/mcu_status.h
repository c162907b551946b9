// The MCU status register (USB 0xE404). Bit 0 reads set while the controller's MCU is still
// starting after power-on or a reset, and clears after a few reads; the tool waits for it
// before it touches the breakpoints. A busy fault keeps the MCU from ever finishing.
#ifndef KVSIM_BLOCKS_MCU_STATUS_H
#define KVSIM_BLOCKS_MCU_STATUS_H

#include <cstdint>

#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/faults/busy_faults.h"

namespace kvsim {

inline constexpr uint32_t kMcuStatus = 0xE404;
inline constexpr uint8_t kMcuBusy = 0x01;
// How many reads of the register show the MCU busy after power-on.
inline constexpr int kMcuStartReads = 2;

class McuStatus : public RegisterBlock {
 public:
  // `faults` (may be null) outlives the block.
  explicit McuStatus(const BusyFaults* faults) : faults_(faults) {}

  bool Attach(Chip& chip);

  void Read(Space space, uint32_t address, std::span<uint8_t> out) override;
  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;
  void PowerOn() override { busy_reads_ = kMcuStartReads; }

 private:
  const BusyFaults* faults_;
  int busy_reads_ = kMcuStartReads;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_MCU_STATUS_H
