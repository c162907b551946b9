/*
 * Answers reads of the MCU status byte from a countdown of reads, not from elapsed time.
 */
#include "diaglib/sim/blocks/mcu_status.h"

#include "diaglib/sim/chip/register_bytes.h"

namespace kvsim {

bool McuStatus::Attach(Chip& chip) {
  return chip.Map(Space::kUsb, kMcuStatus, kMcuStatus, this);
}

void McuStatus::Read(Space, uint32_t address, std::span<uint8_t> out) {
  const bool stuck = faults_ != nullptr && faults_->StaysBusy(Space::kUsb, kMcuStatus);
  CopyOut(busy_reads_ > 0 || stuck ? kMcuBusy : 0, kMcuStatus, 1, address, out);
  // Counted down after the copy, so a count of 2 gives two busy reads before the first 0.
  if (busy_reads_ > 0) {
    --busy_reads_;
  }
}

void McuStatus::Write(Space, uint32_t, std::span<const uint8_t>) {
  // Read-only: the MCU alone reports its state.
}

}  // namespace kvsim
