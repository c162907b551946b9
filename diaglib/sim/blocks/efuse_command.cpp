/*
 * Carries one eFuse command from start to completion for a controller that calls Tick on its
 * register accesses. A start method loads the access countdown; once Tick returns true for a
 * program command, Landing decides what burns, using the permission and command number that
 * StartProgram left.
 */
#include "diaglib/sim/blocks/efuse_command.h"

#include "diaglib/sim/blocks/efuse_registers.h"

namespace kvsim {

bool EfuseCommand::ProgramEnabled() const {
  return (enable_ & kEfuseProgramEnableBits) == kEfuseProgramEnableBits;
}

bool EfuseCommand::StaysBusy() const {
  const auto command = programming_ ? TransferDirection::kWrite : TransferDirection::kRead;
  return faults_ != nullptr && faults_->StaysBusy(command);
}

bool EfuseCommand::Tick() {
  if (busy_ticks_ == 0 || --busy_ticks_ > 0) {
    return false;
  }
  if (StaysBusy() || (programming_ && burn_time_.Burning())) {
    // The spent count goes back to 1 so the next access asks again; left at 0, the command would
    // look idle and could not complete.
    busy_ticks_ = 1;
    return false;
  }
  return true;
}

void EfuseCommand::StartRead() {
  programming_ = false;
  busy_ticks_ = kEfuseReadBusyReads;
}

uint32_t EfuseCommand::StartProgram(uint32_t first, uint32_t bytes, uint32_t fuses,
                                    uint32_t pattern, bool wellFormed) {
  ++programs_;
  programming_ = true;
  burn_allowed_ = wellFormed && ProgramEnabled();
  for (uint32_t i = 0; faults_ != nullptr && i < bytes; ++i) {
    pattern |= static_cast<uint32_t>(faults_->Unburnable(first + i)) << (8 * i);
  }
  // Started after the loop, so fuses that never burn, now 1 in the pattern, add no burn time.
  burn_time_.Start(fuses, pattern);
  busy_ticks_ = kEfuseProgramBusyReads;
  return pattern;
}

std::optional<uint32_t> EfuseCommand::Landing(uint32_t first, uint32_t bytes, uint32_t pattern) {
  // StartProgram has already counted this command, so the first one is number 1.
  const bool lost = faults_ != nullptr && faults_->BurnLost(programs_);
  if (!burn_allowed_ || !ProgramEnabled() || lost) {
    return std::nullopt;
  }
  uint32_t resisting = 0;
  for (uint32_t i = 0; i < bytes; ++i) {
    resisting |= static_cast<uint32_t>(ResistingBits(faults_, pulsed_, first + i,
                                                     static_cast<uint8_t>(pattern >> (8 * i))))
                 << (8 * i);
  }
  return pattern | resisting;
}

void EfuseCommand::PowerOn() {
  enable_ = 0;
  busy_ticks_ = 0;
  burn_time_.Clear();
  programming_ = false;
  burn_allowed_ = false;
}

}  // namespace kvsim
