// The controller's EEPROM registers (PLA space) and the poll bound of its commands.
#ifndef PATCH_EEPROM_EEPROM_REGISTERS_H
#define PATCH_EEPROM_EEPROM_REGISTERS_H

#include <cstdint>

#include "patch/autoload/eeprom_container.h"

// Command and data: bit 31 read request/busy, bit 30 write request/busy, bits 23..16 word
// index, bits 15..0 data.
inline constexpr uint16_t kEepromCommand = 0xDC80;
inline constexpr uint32_t kEepromReadRequest = 0x80000000u;
inline constexpr uint32_t kEepromWriteRequest = 0x40000000u;
// 3330 and 3360 families: bit 0 enables EEPROM access.
inline constexpr uint16_t kEepromAccessEnable = 0xDC84;
// 3360 family: bits 8..6 select the interface.
inline constexpr uint16_t kEepromInterfaceSelect = 0xDC48;
inline constexpr uint16_t kEepromInterfaceKeep = 0xFE3F;
inline constexpr uint16_t kEepromInterfaceTwoWire = 0x100;
inline constexpr uint16_t kEepromInterfaceMicrowire = 0x80;
// Straps read by the type detection.
inline constexpr uint16_t kEepromStraps = 0xDC00;
inline constexpr uint16_t kEepromLargePart3360 = 0xDC26;  // bit 0: a 93C56 or 93C66

// A command's busy bit is read at most this many times.
inline constexpr uint32_t kEepromPollReads = 10000;

// EepromIoErr flags; the error status byte keeps them active-low.
inline constexpr uint32_t EEPROM_IO_ERR_PRE_READ = 0x01;
inline constexpr uint32_t EEPROM_IO_ERR_RECOVERY = 0x02;
inline constexpr uint32_t EEPROM_IO_ERR_RECOVERY_COUNT_EXCEED = 0x04;
inline constexpr uint32_t EEPROM_IO_ERR_ERASED = 0x08;

#endif  // PATCH_EEPROM_EEPROM_REGISTERS_H
