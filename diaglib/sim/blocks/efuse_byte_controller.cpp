#include "diaglib/sim/blocks/efuse_byte_controller.h"

#include "diaglib/sim/blocks/efuse_codec.h"
#include "diaglib/sim/blocks/efuse_registers.h"
#include "diaglib/sim/chip/register_bytes.h"

namespace kvsim {
namespace {
constexpr uint32_t kStatusByte = kEfuseCommandData + 3;  // holds bits 31 and 30
}

bool EfuseByteController::Attach(Chip& chip) {
  return chip.Map(Space::kPla, kEfuseCommandData, kEfuseCommandData + 3, this) &&
         chip.Map(Space::kPla, kEfuseProgramEnable, kEfuseProgramEnable, this);
}

bool EfuseByteController::ProgramEnabled() const {
  return (enable_ & kEfuseProgramEnableBits) == kEfuseProgramEnableBits;
}

bool EfuseByteController::StaysBusy() const {
  const auto command = programming_ ? TransferDirection::kWrite : TransferDirection::kRead;
  return faults_ != nullptr && faults_->StaysBusy(command);
}

void EfuseByteController::Tick() {
  if (busy_ticks_ == 0 || --busy_ticks_ > 0) {
    return;
  }
  if (StaysBusy() || (programming_ && burn_time_.Burning())) {
    busy_ticks_ = 1;
    return;
  }
  Complete();
}

void EfuseByteController::Complete() {
  namespace codec = efuse_codec;
  if (!programming_) {
    const unsigned marker = codec::MarkerPosition(word_);
    register_ =
        codec::Pack(word_, codec::InsertMarker(array_.Word(word_), marker, markers_intact_));
    return;
  }
  const bool lost = faults_ != nullptr && faults_->BurnLost(programs_);
  if (burn_allowed_ && ProgramEnabled() && !lost) {
    const uint32_t low = ResistingBits(faults_, pulsed_, 2 * word_, static_cast<uint8_t>(pattern_));
    const uint32_t high =
        ResistingBits(faults_, pulsed_, 2 * word_ + 1, static_cast<uint8_t>(pattern_ >> 8));
    array_.BurnWord(word_, static_cast<uint16_t>(pattern_ | low | (high << 8)));
  }
  register_ &= ~kProgram;
}

void EfuseByteController::Read(Space, uint32_t address, std::span<uint8_t> out) {
  CopyOut(enable_, kEfuseProgramEnable, 1, address, out);
  if (Overlaps(address, out.size(), kEfuseCommandData, 4)) {
    Tick();
  }
  CopyOut(register_, kEfuseCommandData, 4, address, out);
}

void EfuseByteController::Write(Space, uint32_t address, std::span<const uint8_t> data) {
  enable_ = static_cast<uint8_t>(MergeIn(enable_, kEfuseProgramEnable, 1, address, data));
  if (!Overlaps(address, data.size(), kEfuseCommandData, 4)) {
    return;
  }
  Tick();
  if (busy_ticks_ > 0) {
    return;  // the register is locked while a command runs
  }
  register_ = static_cast<uint32_t>(MergeIn(register_, kEfuseCommandData, 4, address, data));
  if (Covers(address, data.size(), kStatusByte)) {
    StartCommand();
  }
}

void EfuseByteController::StartCommand() {
  namespace codec = efuse_codec;
  const bool read = (register_ & kRead) != 0;
  const bool program = (register_ & kProgram) != 0;
  if (read == program) {
    // No request, or both at once: the controller does nothing.
    register_ &= ~(kRead | kProgram);
    return;
  }
  word_ = codec::WordAddressOf(register_);
  programming_ = program;
  if (read) {
    // Until the read completes the register shows the request as written.
    busy_ticks_ = kEfuseReadBusyReads;
    return;
  }
  StartProgram(codec::MarkerPosition(word_));
}

void EfuseByteController::StartProgram(unsigned marker) {
  namespace codec = efuse_codec;
  ++programs_;
  const uint32_t field = codec::FieldOf(register_);
  const bool marker_set = codec::MarkerOf(field, marker);
  if (!marker_set && audit_ != nullptr) {
    audit_->WrongEncoding(word_, register_);
  }
  burn_allowed_ = marker_set && ProgramEnabled();
  // The 0 bits of the word (marker removed) are the fuses to burn.
  pattern_ = codec::RemoveMarker(field, marker);
  if (faults_ != nullptr) {
    pattern_ |= static_cast<uint16_t>(faults_->Unburnable(2 * word_) |
                                      (faults_->Unburnable(2 * word_ + 1) << 8));
  }
  burn_time_.Start(array_.Word(word_), pattern_);
  busy_ticks_ = kEfuseProgramBusyReads;
}

void EfuseByteController::PowerOn() {
  register_ = 0;
  enable_ = 0;
  busy_ticks_ = 0;
  burn_time_.Clear();
  programming_ = false;
  burn_allowed_ = false;
  pattern_ = 0xFFFF;
}

}  // namespace kvsim
