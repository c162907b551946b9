/*
 * Runs eFuse reads and burns behind one command register that is also the data register. A write
 * covering the top byte starts a command, which latches the word address and, for a burn, the
 * pattern. Later accesses to the register advance it through Tick until Complete stores the read
 * result or burns the word. Accesses to the enable byte alone advance nothing.
 */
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

void EfuseByteController::Tick() {
  if (command_.Tick()) {
    Complete();
  }
}

void EfuseByteController::Complete() {
  namespace codec = efuse_codec;
  if (!command_.Programming()) {
    const unsigned marker = codec::MarkerPosition(word_);
    // Pack leaves bits 31 and 30 at 0, so replacing the whole register also ends the busy
    // indication.
    register_ =
        codec::Pack(word_, codec::InsertMarker(array_.Word(word_), marker, markers_intact_));
    return;
  }
  // Without a landing pattern the fuses stay as they are, but the request bit still clears below.
  if (const auto lands = command_.Landing(2 * word_, 2, pattern_)) {
    array_.BurnWord(word_, static_cast<uint16_t>(*lands));
  }
  register_ &= ~kProgram;
}

void EfuseByteController::Read(Space, uint32_t address, std::span<uint8_t> out) {
  CopyOut(command_.enable(), kEfuseProgramEnable, 1, address, out);
  // Ticking before the copy lets the access that completes a command return its result.
  if (Overlaps(address, out.size(), kEfuseCommandData, 4)) {
    Tick();
  }
  CopyOut(register_, kEfuseCommandData, 4, address, out);
}

void EfuseByteController::Write(Space, uint32_t address, std::span<const uint8_t> data) {
  command_.set_enable(
      static_cast<uint8_t>(MergeIn(command_.enable(), kEfuseProgramEnable, 1, address, data)));
  if (!Overlaps(address, data.size(), kEfuseCommandData, 4)) {
    return;
  }
  // A command that ends on this very access no longer blocks the write.
  Tick();
  if (command_.Busy()) {
    return;  // the register is locked while a command runs
  }
  register_ = static_cast<uint32_t>(MergeIn(register_, kEfuseCommandData, 4, address, data));
  // In a split write the lower bytes, word address included, must come before the top one.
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
  if (read) {
    // Until the read completes the register shows the request as written.
    command_.StartRead();
    return;
  }
  StartProgram(codec::MarkerPosition(word_));
}

void EfuseByteController::StartProgram(unsigned marker) {
  namespace codec = efuse_codec;
  // For 0x4090A5FF the word is 0x10, the field 0x1A5FF and the marker bit 16, which leaves the
  // pattern 0xA5FF.
  const uint32_t field = codec::FieldOf(register_);
  const bool marker_set = codec::MarkerOf(field, marker);
  if (!marker_set && audit_ != nullptr) {
    audit_->WrongEncoding(word_, register_);
  }
  // The 0 bits of the word (marker removed) are the fuses to burn.
  pattern_ = static_cast<uint16_t>(command_.StartProgram(
      2 * word_, 2, array_.Word(word_), codec::RemoveMarker(field, marker), marker_set));
}

void EfuseByteController::PowerOn() {
  register_ = 0;
  command_.PowerOn();
  pattern_ = 0xFFFF;
}

}  // namespace kvsim
