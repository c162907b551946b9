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

void EfuseByteController::Read(Space, uint32_t address, std::span<uint8_t> out) {
  CopyOut(enable_, kEfuseProgramEnable, 1, address, out);
  CopyOut(register_, kEfuseCommandData, 4, address, out);
  if (busy_reads_ > 0 && Covers(address, out.size(), kStatusByte) && --busy_reads_ == 0) {
    if (StaysBusy()) {
      busy_reads_ = 1;
    } else {
      register_ &= ~(kRead | kProgram);
    }
  }
}

bool EfuseByteController::StaysBusy() const {
  const auto command =
      (register_ & kProgram) != 0 ? TransferDirection::kWrite : TransferDirection::kRead;
  return faults_ != nullptr && faults_->StaysBusy(command);
}

void EfuseByteController::Write(Space, uint32_t address, std::span<const uint8_t> data) {
  enable_ = static_cast<uint8_t>(MergeIn(enable_, kEfuseProgramEnable, 1, address, data));
  if (!Overlaps(address, data.size(), kEfuseCommandData, 4)) {
    return;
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
  const unsigned word = codec::WordAddressOf(register_);
  const unsigned marker = codec::MarkerPosition(word);
  if (read == program) {
    // No request, or both at once: the controller does nothing.
    register_ &= ~(kRead | kProgram);
    busy_reads_ = 0;
    return;
  }
  if (read) {
    const uint32_t field = codec::InsertMarker(array_.Word(word), marker, markers_intact_);
    register_ = kRead | codec::Pack(word, field);
    busy_reads_ = kEfuseReadBusyReads;
    return;
  }
  // Program: the 0 bits of the word (marker removed) are the fuses to burn.
  if (ProgramEnabled()) {
    uint16_t pattern = codec::RemoveMarker(codec::FieldOf(register_), marker);
    if (faults_ != nullptr) {
      pattern |= static_cast<uint16_t>(faults_->Unburnable(2 * word) |
                                       (faults_->Unburnable(2 * word + 1) << 8));
    }
    array_.BurnWord(word, pattern);
  }
  busy_reads_ = kEfuseProgramBusyReads;
}

void EfuseByteController::PowerOn() {
  register_ = 0;
  busy_reads_ = 0;
  enable_ = 0;
}

}  // namespace kvsim
