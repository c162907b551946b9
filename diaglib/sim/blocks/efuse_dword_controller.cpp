/*
 * Turns register accesses into reads and burns of the fuse array. An access to the controller's
 * registers first advances the running command, and Complete then loads the read results or burns
 * what Landing allows. A write that reaches the command register's high byte starts the next
 * command with the data register as it then stands, so data must be written before the command or
 * together with it.
 */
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

bool EfuseDwordController::ControllerAccess(uint32_t address, size_t length) {
  return Overlaps(address, length, kEfuseDwordData, 6) || Overlaps(address, length, kEfuseBank0, 8);
}

uint32_t EfuseDwordController::EffectiveDword(uint32_t index) const {
  if (index < kEfuseBlockDwords) {
    // The AND lets a 0 in either block win: 0x12345678 with a partner of 0 reads 0, and with an
    // intact partner of 0xFFFFFFFF it reads unchanged.
    return array_.Dword(index) & array_.Dword(index + kEfuseBlockDwords);
  }
  return array_.Dword(index);
}

void EfuseDwordController::Tick() {
  if (command_.Tick()) {
    Complete();
  }
}

void EfuseDwordController::Complete() {
  if (!command_.Programming()) {
    data_ = EffectiveDword(index_);
    bank0_ = array_.Dword(index_);
    bank1_ = index_ < kEfuseBlockDwords ? array_.Dword(index_ + kEfuseBlockDwords) : 0xFFFFFFFFu;
    command_register_ &= static_cast<uint16_t>(~kRead);
    return;
  }
  if (const auto lands = command_.Landing(4 * index_, 4, pattern_)) {
    array_.BurnDword(index_, *lands);
  }
  command_register_ &= static_cast<uint16_t>(~kProgram);
}

void EfuseDwordController::Read(Space, uint32_t address, std::span<uint8_t> out) {
  CopyOut(command_.enable(), kEfuseProgramEnable, 1, address, out);
  if (ControllerAccess(address, out.size())) {
    // Advancing before the copies below lets the access that completes a read return the new data
    // and a cleared request bit.
    Tick();
  }
  CopyOut(data_, kEfuseDwordData, 4, address, out);
  CopyOut(command_register_, kEfuseDwordCommand, 2, address, out);
  CopyOut(bank0_, kEfuseBank0, 4, address, out);
  CopyOut(bank1_, kEfuseBank1, 4, address, out);
}

void EfuseDwordController::Write(Space, uint32_t address, std::span<const uint8_t> data) {
  // Program enable is taken even while a command runs, so switching it off mid-burn reaches
  // Landing, which then burns nothing.
  command_.set_enable(
      static_cast<uint8_t>(MergeIn(command_.enable(), kEfuseProgramEnable, 1, address, data)));
  if (!ControllerAccess(address, data.size())) {
    return;
  }
  // The write that completes the running command is itself accepted; one that leaves it busy is
  // dropped below.
  Tick();
  if (command_.Busy()) {
    return;  // the registers are locked while a command runs
  }
  data_ = static_cast<uint32_t>(MergeIn(data_, kEfuseDwordData, 4, address, data));
  if (Overlaps(address, data.size(), kEfuseDwordCommand, 2)) {
    command_register_ =
        static_cast<uint16_t>(MergeIn(command_register_, kEfuseDwordCommand, 2, address, data));
    // A write of the low byte alone changes index bits 7-0 and starts nothing.
    if (Covers(address, data.size(), kStatusByte)) {
      StartCommand();
    }
  }
  // The backup-bank registers are read-only.
}

void EfuseDwordController::StartCommand() {
  const bool read = (command_register_ & kRead) != 0;
  const bool program = (command_register_ & kProgram) != 0;
  // Neither bit set, or both, is no command: the bits are cleared and the controller stays idle.
  if (read == program) {
    command_register_ &= static_cast<uint16_t>(~(kRead | kProgram));
    return;
  }
  index_ = command_register_ & kIndexMask;
  if (read) {
    command_.StartRead();
    return;
  }
  StartProgram();
}

void EfuseDwordController::StartProgram() {
  const uint32_t fuses = array_.Dword(index_);
  // A 1 asked for over a burnt fuse cannot be had: the tool meant another value.
  if ((~fuses & data_) != 0 && audit_ != nullptr) {
    audit_->RaiseAttempt(index_, fuses, data_);
  }
  pattern_ = command_.StartProgram(4 * index_, 4, fuses, data_, true);
}

void EfuseDwordController::PowerOn() {
  data_ = 0;
  command_register_ = 0;
  bank0_ = 0;
  bank1_ = 0;
  command_.PowerOn();
  pattern_ = 0xFFFFFFFF;
}

}  // namespace kvsim
