// Addresses, values and timing of the EEPROM interface (PLA space).
#ifndef KVSIM_BLOCKS_EEPROM_REGISTERS_H
#define KVSIM_BLOCKS_EEPROM_REGISTERS_H

#include <cstdint>

namespace kvsim {

// Command and data: bit 31 read request/busy, bit 30 write request/busy, bits 23..16 the word
// index, bits 15..0 the data.
inline constexpr uint32_t kEepromCommand = 0xDC80;
inline constexpr uint32_t kEepromReadBit = 0x80000000u;
inline constexpr uint32_t kEepromWriteBit = 0x40000000u;

// 3330 and 3360 families: bit 0 opens the controller to the part.
inline constexpr uint32_t kEepromAccessEnable = 0xDC84;
// 3360 family: bits 8..6 pick the bus the controller drives.
inline constexpr uint32_t kEepromInterfaceSelect = 0xDC48;
inline constexpr uint16_t kEepromInterfaceMask = 0x01C0;
inline constexpr uint16_t kEepromInterfaceTwoWire = 0x0100;
inline constexpr uint16_t kEepromInterfaceMicrowire = 0x0080;

// 3320 family: the pins are shared; the three PADMUX words must hold the EEPROM functions,
// whose values the chip keeps in the source registers.
inline constexpr uint32_t kPadmuxA = 0xDC06;
inline constexpr uint32_t kPadmuxB = 0xDC08;
inline constexpr uint32_t kPadmuxC = 0xDC0A;
inline constexpr uint32_t kPadmuxSourceAlt = 0xD038;  // IC code 3 without breakpoints: DC08
inline constexpr uint32_t kPadmuxSourceB = 0xD03A;    // DC08
inline constexpr uint32_t kPadmuxSourceC = 0xD03C;    // DC0A
inline constexpr uint32_t kPadmuxSourceA = 0xD03E;    // DC06
// The pins' normal functions at power-on, and the EEPROM functions in the source registers.
inline constexpr uint16_t kPadmuxPowerOnA = 0x1100;
inline constexpr uint16_t kPadmuxPowerOnB = 0x2200;
inline constexpr uint16_t kPadmuxPowerOnC = 0x3300;
inline constexpr uint16_t kPadmuxEepromAlt = 0x0A50;
inline constexpr uint16_t kPadmuxEepromB = 0x0A5A;
inline constexpr uint16_t kPadmuxEepromC = 0x05A5;
inline constexpr uint16_t kPadmuxEepromA = 0x5005;
// On IC code 3 a breakpoint set in these words (either space) changes the function value.
inline constexpr uint32_t kPadmuxBreakpointFirst = 0xFC28;
inline constexpr uint32_t kPadmuxBreakpointLast = 0xFC36;

// A read shows busy for one status read. A write keeps the part busy for its write cycle,
// about 5 ms of the adapter's modelled clock: the tool's status reads each take a transfer
// round trip, so the cycle is over after that many of them, or at once when the host spent
// the time on another adapter. Nothing sleeps.
inline constexpr uint64_t kEepromWriteCycleNs = 5'000'000;
inline constexpr int kEepromReadBusyReads = 1;

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_EEPROM_REGISTERS_H
