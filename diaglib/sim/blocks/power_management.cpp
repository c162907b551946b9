/*
 * Picks a chip's power registers from one table and reduces their contents to three flags. Attach
 * adds the rows that Applies accepts, each with its power-on value. State keeps no copy of its
 * own: it reads the registers again through Value, so it reflects the latest writes and needs
 * Attach to have run first.
 */
#include "diaglib/sim/blocks/power_management.h"

#include <array>

namespace kvsim {
namespace {

constexpr uint8_t kF3320 = static_cast<uint8_t>(Family::k3320);
constexpr uint8_t kF3330 = static_cast<uint8_t>(Family::k3330);
constexpr uint8_t kF3360 = static_cast<uint8_t>(Family::k3360);

// Sets one bit for each IC code, so codes must lie in 0-15. The codes 10, 11, 13 and 14 give
// 0x6C00.
constexpr uint16_t IcBits(std::initializer_list<int> codes) {
  uint16_t bits = 0;
  for (int code : codes) {
    bits = static_cast<uint16_t>(bits | (1u << code));
  }
  return bits;
}
constexpr uint16_t kAnyIc = 0;
constexpr uint16_t kAldpsIcs = IcBits({10, 11, 13, 14});
constexpr uint16_t kClockGateIcs = IcBits({8, 9, 10, 11, 13, 14});

// An address may have several rows with different power-on values, but they name different
// families, so a chip matches at most one of them.
struct PowerRegister {
  uint8_t families;   // Family bits
  uint16_t ic_codes;  // IC code bits; kAnyIc: every chip of the families
  Space space;
  uint16_t address;
  uint8_t width;
  uint32_t power_on;
};

// clang-format off
constexpr std::array<PowerRegister, 19> kPowerRegisters{{
  {kF3320, kAnyIc, Space::kPla, 0xE84C, 1, 0xC0},
  {kF3330, kAnyIc, Space::kPla, 0xE84C, 1, 0x40},
  {kF3360, kAnyIc, Space::kPla, 0xE84C, 1, 0x00},
  {kF3320, kAnyIc, Space::kPla, 0xE0C0, 2, 0x4F07},
  {kF3330, kAnyIc, Space::kPla, 0xE0C0, 2, 0x0F87},
  {kF3360, kAnyIc, Space::kPla, 0xE0C0, 2, 0x4043},
  {kF3320, kAnyIc, Space::kPla, 0xE0C2, 2, 0x0701},
  {kF3320, kAnyIc, Space::kPla, 0xE022, 2, 0x000F},
  {kF3330, kAnyIc, Space::kPla, 0xE0CA, 2, 0x8007},
  {kF3360, kAnyIc, Space::kPla, 0xE0CA, 2, 0x8006},
  {kF3330, kAnyIc, Space::kPla, 0xE0CC, 2, 0x0107},
  {kF3330, kAnyIc, Space::kPla, 0xE0CE, 2, 0x1939},
  {kF3360, kAnyIc, Space::kPla, 0xE0CE, 2, 0x0040},
  {kF3320 | kF3330 | kF3360, kAnyIc, Space::kPla, kTxRxControl, 1, 0x0C},
  {kF3320 | kF3330, kAnyIc, Space::kUsb, 0xD490, 4, 0x00000505},
  {kF3320 | kF3330, kAnyIc, Space::kUsb, 0xD494, 2, 0x0505},
  {kF3360, kAnyIc, Space::kUsb, 0xCFD8, 2, 0x0001},
  {kF3330 | kF3360, kAldpsIcs, Space::kUsb, 0xD848, 2, 0x0008},
  {kF3330 | kF3360, kClockGateIcs, Space::kPla, 0xC0B0, 1, 0x03},
}};
// clang-format on

bool Applies(const PowerRegister& r, const IcModel& ic) {
  const bool family = (r.families & static_cast<uint8_t>(ic.family)) != 0;
  // Shifts the chip's bit down to bit 0: with 0x6C00, IC code 13 gives 3 and matches, while 12
  // gives 6 and does not.
  const bool code = r.ic_codes == kAnyIc || ((r.ic_codes >> ic.ic_code) & 1u) != 0;
  return family && code;
}

}  // namespace

bool PowerManagement::Attach(Chip& chip) {
  for (const PowerRegister& r : kPowerRegisters) {
    if (Applies(r, ic_) && !Add(chip, r.space, r.address, r.width, r.power_on, ~uint64_t{0})) {
      return false;
    }
  }
  return true;
}

// Builds the number from little-endian bytes; the buffer limits `width` to 4.
uint32_t PowerManagement::Value(Space space, uint32_t address, uint32_t width) {
  uint8_t bytes[4] = {};
  Read(space, address, std::span(bytes, width));
  uint32_t value = 0;
  // The test compares before it decrements, so the unsigned index ends cleanly at 0. Starting from
  // the last byte, 07 80 becomes 0x8007.
  for (uint32_t i = width; i-- > 0;) {
    value = (value << 8) | bytes[i];
  }
  return value;
}

PowerState PowerManagement::State() {
  PowerState state;
  // Both enable bits must be set; one alone counts as off.
  state.tx_rx = (Value(Space::kPla, kTxRxControl, 1) & 0x0C) == 0x0C;
  switch (ic_.family) {
    case Family::k3320:
      // This family needs both top bits, which its power-on value 0xC0 has set.
      state.power_saving = (Value(Space::kPla, 0xE84C, 1) & 0xC0) == 0xC0;
      break;
    case Family::k3330:
    case Family::k3360:
      state.power_saving = (Value(Space::kPla, 0xE0CA, 2) & 0x8000) != 0;
      break;
    case Family::k3480:
      break;
  }
  if (ic_.family == Family::k3360) {
    state.u1u2 = (Value(Space::kUsb, 0xCFD8, 2) & 0x0001) != 0;
  } else {
    // One nonzero timer register is enough to count as on, so both must be cleared to turn U1/U2
    // off.
    state.u1u2 = Value(Space::kUsb, 0xD490, 4) != 0 || Value(Space::kUsb, 0xD494, 2) != 0;
  }
  return state;
}

}  // namespace kvsim
