/*
 * Models software reset and autoload for several chip families with one block, driven by a
 * ResetRegister description. Write decides whether a request counts and passes it to the chip,
 * while Read counts down the time an autoload appears busy. ResetRegisterOf chooses the
 * description.
 */
#include "diaglib/sim/blocks/reset_control.h"

#include "diaglib/sim/chip/register_bytes.h"

namespace kvsim {
namespace {

constexpr ResetRegister k3320Reset{0xD800, 1, 0x01, 0, 0, 0};
constexpr ResetRegister kEarly3330Reset{0xD430, 2, 0x0004, 0, 0, 0};
constexpr ResetRegister kIc8Reset{0xD430, 2, 0x0004, 0, 0xD81C, 0x0100};
constexpr ResetRegister kLaterReset{0xCFFE, 1, 0x01, 0x02, 0, 0};
constexpr uint32_t kEnableWidth = 2;

}  // namespace

const ResetRegister* ResetRegisterOf(const IcModel& ic) {
  switch (ic.family) {
    case Family::k3320:
      return &k3320Reset;
    case Family::k3330:
      // Tested ahead of the range below, which would also match 8 and lose the enable word.
      if (ic.ic_code == 8) {
        return &kIc8Reset;
      }
      return ic.ic_code <= 9 ? &kEarly3330Reset : &kLaterReset;
    case Family::k3360:
      return &kLaterReset;
    case Family::k3480:
      break;
  }
  return nullptr;
}

bool ResetControl::Attach() {
  // The last address is inclusive: a word at 0xD430 ends at 0xD431.
  const bool mapped = chip_.Map(Space::kUsb, reg_.address, reg_.address + reg_.width - 1u, this);
  if (reg_.enable_address == 0) {
    return mapped;
  }
  return chip_.Map(Space::kUsb, reg_.enable_address, reg_.enable_address + kEnableWidth - 1u,
                   this) &&
         mapped;
}

bool ResetControl::StaysBusy() const {
  return faults_ != nullptr && faults_->StaysBusy(Space::kUsb, reg_.address);
}

void ResetControl::Read(Space, uint32_t address, std::span<uint8_t> out) {
  if (IsEnableRegister(address)) {
    CopyOut(enable_, reg_.enable_address, kEnableWidth, address, out);
    return;
  }
  CopyOut(value_, reg_.address, reg_.width, address, out);
  // The bit is cleared after the copy, so with a count of 3 the third read still shows it and the
  // fourth does not.
  if (busy_reads_ > 0 && --busy_reads_ == 0) {
    value_ &= ~reg_.autoload_bit;
  }
}

void ResetControl::Write(Space, uint32_t address, std::span<const uint8_t> data) {
  if (IsEnableRegister(address)) {
    enable_ =
        static_cast<uint32_t>(MergeIn(enable_, reg_.enable_address, kEnableWidth, address, data));
    return;
  }
  const uint32_t before = value_;
  value_ = static_cast<uint32_t>(MergeIn(value_, reg_.address, reg_.width, address, data));
  const bool enabled = reg_.enable_bit == 0 || (enable_ & reg_.enable_bit) != 0;
  if ((value_ & reg_.reset_bit) != 0 && !enabled) {
    value_ &= ~reg_.reset_bit;  // the chip ignores the request
    return;
  }
  // Reset is tested before autoload, so a write that sets both bits counts as a reset only.
  if ((value_ & reg_.reset_bit) != 0) {
    ++resets_;
    chip_.Request(ChipAction::kReset);
    return;
  }
  // Only a change from 0 to 1 starts an autoload; writing the bit again while it is set does not
  // restart it.
  const uint32_t started = value_ & ~before & reg_.autoload_bit;
  if (started == 0) {
    return;
  }
  if (StaysBusy()) {
    // A count of 0 keeps Read from clearing the bit.
    busy_reads_ = 0;  // set for ever
    return;
  }
  ++autoloads_;
  busy_reads_ = kAutoloadBusyReads;
  chip_.Request(ChipAction::kAutoload);
}

bool ResetControl::IsEnableRegister(uint32_t address) const {
  return reg_.enable_address != 0 && address >= reg_.enable_address &&
         address < reg_.enable_address + kEnableWidth;
}

// The totals of autoloads and resets are kept, since they run across power-ons.
void ResetControl::PowerOn() {
  value_ = 0;
  enable_ = 0;
  busy_reads_ = 0;
}

}  // namespace kvsim
