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

uint32_t EfuseDwordController::EffectiveDword(uint32_t index) const {
  if (index < kEfuseBlockDwords) {
    return array_.Dword(index) & array_.Dword(index + kEfuseBlockDwords);
  }
  return array_.Dword(index);
}

void EfuseDwordController::Read(Space, uint32_t address, std::span<uint8_t> out) {
  CopyOut(enable_, kEfuseProgramEnable, 1, address, out);
  CopyOut(data_, kEfuseDwordData, 4, address, out);
  CopyOut(command_, kEfuseDwordCommand, 2, address, out);
  CopyOut(bank0_, kEfuseBank0, 4, address, out);
  CopyOut(bank1_, kEfuseBank1, 4, address, out);
  if (busy_reads_ > 0 && Covers(address, out.size(), kStatusByte) && --busy_reads_ == 0) {
    if (StaysBusy()) {
      busy_reads_ = 1;
    } else {
      command_ &= static_cast<uint16_t>(~(kRead | kProgram));
    }
  }
}

bool EfuseDwordController::StaysBusy() const {
  const auto command =
      (command_ & kProgram) != 0 ? TransferDirection::kWrite : TransferDirection::kRead;
  return faults_ != nullptr && faults_->StaysBusy(command);
}

uint32_t EfuseDwordController::UnburnableBits(uint32_t index) const {
  uint32_t bits = 0;
  for (uint32_t i = 0; faults_ != nullptr && i < 4; ++i) {
    bits |= static_cast<uint32_t>(faults_->Unburnable(4 * index + i)) << (8 * i);
  }
  return bits;
}

void EfuseDwordController::Write(Space, uint32_t address, std::span<const uint8_t> data) {
  enable_ = static_cast<uint8_t>(MergeIn(enable_, kEfuseProgramEnable, 1, address, data));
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
  const uint32_t index = command_ & kIndexMask;
  if (read == program) {
    command_ &= static_cast<uint16_t>(~(kRead | kProgram));
    busy_reads_ = 0;
    return;
  }
  if (read) {
    data_ = EffectiveDword(index);
    bank0_ = array_.Dword(index);
    bank1_ = index < kEfuseBlockDwords ? array_.Dword(index + kEfuseBlockDwords) : 0xFFFFFFFFu;
    busy_reads_ = kEfuseReadBusyReads;
    return;
  }
  if (ProgramEnabled()) {
    array_.BurnDword(index, data_ | UnburnableBits(index));
  }
  busy_reads_ = kEfuseProgramBusyReads;
}

void EfuseDwordController::PowerOn() {
  data_ = 0;
  command_ = 0;
  bank0_ = 0;
  bank1_ = 0;
  busy_reads_ = 0;
  enable_ = 0;
}

}  // namespace kvsim
