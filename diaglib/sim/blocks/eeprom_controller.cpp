/*
 * Models the EEPROM command register and the gate to the part behind it. A register write that
 * covers the top byte starts a command, which touches the cells at once but stays busy: a read for
 * a number of status reads, a write until the clock passes its end. Each access first settles a
 * write that is due, and Finish then clears the request bits a tool polls.
 */
#include "diaglib/sim/blocks/eeprom_controller.h"

#include <array>

#include "diaglib/sim/blocks/eeprom_registers.h"
#include "diaglib/sim/chip/register_bytes.h"

namespace kvsim {
namespace {

constexpr uint32_t kStatusByte = kEepromCommand + 3;  // holds bits 31 and 30
constexpr uint32_t kRequestBits = kEepromReadBit | kEepromWriteBit;

uint32_t IndexOf(uint32_t reg) {
  return (reg >> 16) & 0xFF;
}

}  // namespace

bool EepromController::Attach() {
  // Loads the live PADMUX words and the source words a tool copies over them.
  // PadmuxHoldsEepromFunctions later compares the two sets.
  if (ic_.family == Family::k3320) {
    RegisterSpace& pla = chip_.space(Space::kPla);
    pla.SetPowerOn16(kPadmuxA, kPadmuxPowerOnA);
    pla.SetPowerOn16(kPadmuxB, kPadmuxPowerOnB);
    pla.SetPowerOn16(kPadmuxC, kPadmuxPowerOnC);
    pla.SetPowerOn16(kPadmuxSourceAlt, kPadmuxEepromAlt);
    pla.SetPowerOn16(kPadmuxSourceB, kPadmuxEepromB);
    pla.SetPowerOn16(kPadmuxSourceC, kPadmuxEepromC);
    pla.SetPowerOn16(kPadmuxSourceA, kPadmuxEepromA);
  }
  return chip_.Map(Space::kPla, kEepromCommand, kStatusByte, this);
}

uint16_t EepromController::PlaWord(uint32_t address) const {
  std::array<uint8_t, 2> bytes{};
  chip_.Peek(Space::kPla, address, bytes);
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

bool EepromController::PadmuxHoldsEepromFunctions() const {
  uint32_t first_source = kPadmuxSourceB;
  if (ic_.ic_code == 3) {
    // Without a breakpoint the chip takes the other function value for the first word.
    bool breakpoint = false;
    for (uint32_t a = kPadmuxBreakpointFirst; a <= kPadmuxBreakpointLast; a += 2) {
      std::array<uint8_t, 2> usb{};
      chip_.Peek(Space::kUsb, a, usb);
      breakpoint = breakpoint || PlaWord(a) != 0 || usb[0] != 0 || usb[1] != 0;
    }
    first_source = breakpoint ? kPadmuxSourceB : kPadmuxSourceAlt;
  }
  return PlaWord(kPadmuxB) == PlaWord(first_source) &&
         PlaWord(kPadmuxC) == PlaWord(kPadmuxSourceC) &&
         PlaWord(kPadmuxA) == PlaWord(kPadmuxSourceA);
}

bool EepromController::PartReachable() const {
  if (!cells_.fitted()) {
    return false;
  }
  std::array<uint8_t, 1> enable{};
  switch (ic_.family) {
    case Family::k3320:
      return PadmuxHoldsEepromFunctions();
    case Family::k3330:
      chip_.Peek(Space::kPla, kEepromAccessEnable, enable);
      return (enable[0] & 0x01) != 0;
    case Family::k3360: {
      chip_.Peek(Space::kPla, kEepromAccessEnable, enable);
      const uint16_t select = PlaWord(kEepromInterfaceSelect) & kEepromInterfaceMask;
      const uint16_t wanted =
          bus_ == EepromBus::kTwoWire ? kEepromInterfaceTwoWire : kEepromInterfaceMicrowire;
      return (enable[0] & 0x01) != 0 && select == wanted;
    }
    case Family::k3480:
      break;
  }
  return false;
}

bool EepromController::StaysBusy() const {
  // The request bits stay in the register until Finish, so they still tell which command is
  // pending.
  const auto command =
      (register_ & kEepromWriteBit) != 0 ? TransferDirection::kWrite : TransferDirection::kRead;
  return faults_ != nullptr && faults_->StaysBusy(command);
}

void EepromController::SettleWrite() {
  // Without a clock the time counts as reached, so the write ends at the next access.
  const uint64_t now = clock_ != nullptr ? clock_->now_ns() : write_done_ns_;
  if (!writing_ || now < write_done_ns_ || StaysBusy()) {
    return;
  }
  writing_ = false;
  Finish();
}

void EepromController::Read(Space, uint32_t address, std::span<uint8_t> out) {
  SettleWrite();
  // The copy comes before the count, so the read that completes a command still shows it busy and
  // the next one shows the data.
  CopyOut(register_, kEepromCommand, 4, address, out);
  if (busy_reads_ > 0 && Covers(address, out.size(), kStatusByte) && --busy_reads_ == 0) {
    if (StaysBusy()) {
      // Back to 1, so that each later status read asks the fault again.
      busy_reads_ = 1;
    } else {
      Finish();
    }
  }
}

void EepromController::Finish() {
  if ((register_ & kEepromReadBit) != 0) {
    // Keeps the index in bits 16 to 23 and puts the fetched word below it.
    register_ = (register_ & 0x00FF0000u) | pending_;
  }
  register_ &= ~kRequestBits;
}

void EepromController::Write(Space, uint32_t address, std::span<const uint8_t> data) {
  SettleWrite();
  if (Busy()) {
    ++ignored_;  // the controller is shifting bits to the part and takes nothing now
    return;
  }
  register_ = static_cast<uint32_t>(MergeIn(register_, kEepromCommand, 4, address, data));
  // Narrower writes can build up a command, but the top byte has to come last because it starts
  // the command.
  if (Covers(address, data.size(), kStatusByte)) {
    StartCommand();
  }
}

void EepromController::StartCommand() {
  const bool read = (register_ & kEepromReadBit) != 0;
  const bool write = (register_ & kEepromWriteBit) != 0;
  if (read == write) {
    // No request, or both at once: the controller does nothing.
    register_ &= ~kRequestBits;
    return;
  }
  const uint32_t index = IndexOf(register_);
  // The gate is checked once, at the start; closing it later does not change a word already
  // fetched.
  const bool reachable = PartReachable();
  if (read) {
    pending_ = reachable ? cells_.Read(index) : 0xFFFF;
    register_ = kEepromReadBit | (index << 16);  // the data shifts in while busy
    busy_reads_ = kEepromReadBusyReads;
    return;
  }
  if (reachable) {
    const auto value = static_cast<uint16_t>(register_);
    // Faults see the wrapped word, so on a 128-word part a fault on word 1 also applies to index
    // 129.
    const auto word = static_cast<uint16_t>(cells_.Wrap(index));
    const uint16_t old = cells_.Read(word);
    cells_.Write(word, faults_ != nullptr ? faults_->Stored(word, value, old) : value);
  }
  // Set for an unreachable part too: the write is lost, yet the busy bit behaves as usual.
  writing_ = true;
  write_done_ns_ = (clock_ != nullptr ? clock_->now_ns() : 0) + kEepromWriteCycleNs;
}

// Drops a command in progress but leaves the cells alone, so a word already written survives.
void EepromController::PowerOn() {
  register_ = 0;
  pending_ = 0;
  busy_reads_ = 0;
  writing_ = false;
}

}  // namespace kvsim
