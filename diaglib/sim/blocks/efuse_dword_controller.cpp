#include "diaglib/sim/blocks/efuse_dword_controller.h"

#include "diaglib/sim/blocks/efuse_registers.h"
#include "diaglib/sim/chip/register_bytes.h"

namespace kvsim {
namespace {
constexpr uint32_t kStatusByte = kEfuseDwordCommand + 1;  // holds bits 15 and 14
}

bool EfuseDwordController::Attach(Chip& chip) {
  return chip.Map(Space::kPla, kEfuseDwordData, kEfuseDwordCommand + 1, this) &&
         chip.Map(Space::kPla, kEfuseBank0, kEfuseBank1 + 3, this) &&
         chip.Map(Space::kPla, kEfuseProgramEnable, kEfuseProgramEnable, this);
}

bool EfuseDwordController::ProgramEnabled() const {
  return (enable_ & kEfuseProgramEnableBits) == kEfuseProgramEnableBits;
}

bool EfuseDwordController::ControllerAccess(uint32_t address, size_t length) {
  return Overlaps(address, length, kEfuseDwordData, 6) || Overlaps(address, length, kEfuseBank0, 8);
}

uint32_t EfuseDwordController::EffectiveDword(uint32_t index) const {
  if (index < kEfuseBlockDwords) {
    return array_.Dword(index) & array_.Dword(index + kEfuseBlockDwords);
  }
  return array_.Dword(index);
}

bool EfuseDwordController::StaysBusy() const {
  const auto command = programming_ ? TransferDirection::kWrite : TransferDirection::kRead;
  return faults_ != nullptr && faults_->StaysBusy(command);
}

uint32_t EfuseDwordController::UnburnableBits(uint32_t index) const {
  uint32_t bits = 0;
  for (uint32_t i = 0; faults_ != nullptr && i < 4; ++i) {
    bits |= static_cast<uint32_t>(faults_->Unburnable(4 * index + i)) << (8 * i);
  }
  return bits;
}

void EfuseDwordController::Tick() {
  if (busy_ticks_ == 0 || --busy_ticks_ > 0) {
    return;
  }
  if (StaysBusy() || (programming_ && burn_time_.Burning())) {
    busy_ticks_ = 1;
    return;
  }
  Complete();
}

void EfuseDwordController::Complete() {
  if (!programming_) {
    data_ = EffectiveDword(index_);
    bank0_ = array_.Dword(index_);
    bank1_ = index_ < kEfuseBlockDwords ? array_.Dword(index_ + kEfuseBlockDwords) : 0xFFFFFFFFu;
    command_ &= static_cast<uint16_t>(~kRead);
    return;
  }
  const bool lost = faults_ != nullptr && faults_->BurnLost(programs_);
  if (burn_allowed_ && ProgramEnabled() && !lost) {
    uint32_t resisting = 0;
    for (uint32_t i = 0; i < 4; ++i) {
      resisting |= static_cast<uint32_t>(ResistingBits(faults_, pulsed_, 4 * index_ + i,
                                                       static_cast<uint8_t>(pattern_ >> (8 * i))))
                   << (8 * i);
    }
    array_.BurnDword(index_, pattern_ | resisting);
  }
  command_ &= static_cast<uint16_t>(~kProgram);
}

void EfuseDwordController::Read(Space, uint32_t address, std::span<uint8_t> out) {
  CopyOut(enable_, kEfuseProgramEnable, 1, address, out);
  if (ControllerAccess(address, out.size())) {
    Tick();
  }
  CopyOut(data_, kEfuseDwordData, 4, address, out);
  CopyOut(command_, kEfuseDwordCommand, 2, address, out);
  CopyOut(bank0_, kEfuseBank0, 4, address, out);
  CopyOut(bank1_, kEfuseBank1, 4, address, out);
}

void EfuseDwordController::Write(Space, uint32_t address, std::span<const uint8_t> data) {
  enable_ = static_cast<uint8_t>(MergeIn(enable_, kEfuseProgramEnable, 1, address, data));
  if (!ControllerAccess(address, data.size())) {
    return;
  }
  Tick();
  if (busy_ticks_ > 0) {
    return;  // the registers are locked while a command runs
  }
  data_ = static_cast<uint32_t>(MergeIn(data_, kEfuseDwordData, 4, address, data));
  if (Overlaps(address, data.size(), kEfuseDwordCommand, 2)) {
    command_ = static_cast<uint16_t>(MergeIn(command_, kEfuseDwordCommand, 2, address, data));
    if (Covers(address, data.size(), kStatusByte)) {
      StartCommand();
    }
  }
  // The backup-bank registers are read-only.
}

void EfuseDwordController::StartCommand() {
  const bool read = (command_ & kRead) != 0;
  const bool program = (command_ & kProgram) != 0;
  if (read == program) {
    command_ &= static_cast<uint16_t>(~(kRead | kProgram));
    return;
  }
  index_ = command_ & kIndexMask;
  programming_ = program;
  if (read) {
    busy_ticks_ = kEfuseReadBusyReads;
    return;
  }
  StartProgram();
}

void EfuseDwordController::StartProgram() {
  ++programs_;
  const uint32_t fuses = array_.Dword(index_);
  // A 1 asked for over a burnt fuse cannot be had: the tool meant another value.
  if ((~fuses & data_) != 0 && audit_ != nullptr) {
    audit_->RaiseAttempt(index_, fuses, data_);
  }
  burn_allowed_ = ProgramEnabled();
  pattern_ = data_ | UnburnableBits(index_);
  burn_time_.Start(array_.Dword(index_), pattern_);
  busy_ticks_ = kEfuseProgramBusyReads;
}

void EfuseDwordController::PowerOn() {
  data_ = 0;
  command_ = 0;
  bank0_ = 0;
  bank1_ = 0;
  enable_ = 0;
  busy_ticks_ = 0;
  burn_time_.Clear();
  programming_ = false;
  burn_allowed_ = false;
  pattern_ = 0xFFFFFFFF;
}

}  // namespace kvsim
