// The chip's eFuse registers (PLA space) and their command bits.
#ifndef PATCH_EFUSE_EFUSE_REGISTERS_H
#define PATCH_EFUSE_EFUSE_REGISTERS_H

#include <cstdint>

inline constexpr uint16_t kEfuseProgramEnable = 0xE85B;  // byte
inline constexpr uint8_t kEfuseProgramEnableBits = 0xC4;
inline constexpr uint16_t kEfuseCommandData = 0xDD00;   // byte chips: command and data
inline constexpr uint16_t kEfuseDwordData = 0xDD00;     // DWORD chips: data
inline constexpr uint16_t kEfuseDwordCommand = 0xDD04;  // DWORD chips: command (word)
inline constexpr uint16_t kEfuseBackupBank0 = 0xDD12;
inline constexpr uint16_t kEfuseBackupBank1 = 0xDD16;

// Byte chips, register 0xDD00.
inline constexpr uint32_t kEfuseByteRead = 0x80000000u;
inline constexpr uint32_t kEfuseByteProgram = 0x40000000u;

// DWORD chips, register 0xDD04.
inline constexpr uint16_t kEfuseDwordRead = 0x8000;
inline constexpr uint16_t kEfuseDwordProgram = 0x4000;
inline constexpr uint16_t kEfuseDwordIndexMask = 0x01FF;

// A command's busy bit is polled at most this many times, back to back.
inline constexpr uint32_t kEfusePollReads = 10000;

#endif  // PATCH_EFUSE_EFUSE_REGISTERS_H
