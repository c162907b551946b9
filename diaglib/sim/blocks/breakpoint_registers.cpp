/*
 * Stores the breakpoint registers of the PLA and USB spaces as two separate byte arrays, indexed
 * by the distance from 0xFC26. Reads and writes copy bytes without a check of their own, so an
 * access has to lie inside the range that Attach maps.
 */
#include "diaglib/sim/blocks/breakpoint_registers.h"

#include <algorithm>

namespace kvsim {

bool BreakpointRegisters::Attach(Chip& chip) {
  return chip.Map(Space::kPla, kBreakpointFirst, kBreakpointLast, this) &&
         chip.Map(Space::kUsb, kBreakpointFirst, kBreakpointLast, this);
}

void BreakpointRegisters::Read(Space space, uint32_t address, std::span<uint8_t> out) {
  const Bytes& b = bytes(space);
  std::copy_n(b.begin() + (address - kBreakpointFirst), out.size(), out.begin());
}

void BreakpointRegisters::Write(Space space, uint32_t address, std::span<const uint8_t> data) {
  std::copy(data.begin(), data.end(), bytes(space).begin() + (address - kBreakpointFirst));
}

void BreakpointRegisters::PowerOn() {
  usb_.fill(0);
  pla_.fill(0);
}

void BreakpointRegisters::SoftwareReset() {
  pla_.fill(0);
}

uint16_t BreakpointRegisters::Word(Space space, uint32_t address) const {
  const Bytes& b = bytes(space);
  const size_t at = address - kBreakpointFirst;
  // Low byte first: bytes 0x00, 0x80 give 0x8000. at() throws when the address lies outside the
  // range.
  return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

bool BreakpointRegisters::Armed(Space space) const {
  const Bytes& b = bytes(space);
  return std::any_of(b.begin(), b.end(), [](uint8_t v) { return v != 0; });
}

}  // namespace kvsim
