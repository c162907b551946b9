// The chip registers of the flash interface (PLA space unless marked USB).
#ifndef PATCH_FLASH_FLASH_REGISTERS_H
#define PATCH_FLASH_FLASH_REGISTERS_H

#include <cstdint>

inline constexpr uint16_t kFlashControl = 0xE81C;   // bits 7-6 enable; as 32 bits: bit 15
inline constexpr uint16_t kFlashBitBang = 0xE81D;   // the pins, one write per signal change
inline constexpr uint16_t kFlashControl2 = 0xE822;  // bit 3 enable
inline constexpr uint16_t kFlashMode = 0xE83C;      // bits 16-17: controller mode
inline constexpr uint16_t kFlashExtra = 0xE84C;     // bit 4: extra enable

inline constexpr uint8_t kControlEnableBits = 0xC0;
inline constexpr uint32_t kControlTransferBit = 1u << 15;
inline constexpr uint8_t kControl2EnableBit = 0x08;
inline constexpr uint8_t kExtraEnableBit = 0x10;
inline constexpr uint32_t kModeShift = 16;
inline constexpr uint32_t kModeMask = 3u << kModeShift;
inline constexpr uint32_t kModeSoftware = 1;
inline constexpr uint32_t kModeHardwareOld = 2;  // controller generations 0 and 1
inline constexpr uint32_t kModeHardware = 3;

inline constexpr uint16_t kWaveBufferA = 0xD300;
inline constexpr uint16_t kWaveBufferB = 0xD340;
inline constexpr uint16_t kWaveFlagA = 0xD380;
inline constexpr uint16_t kWaveFlagB = 0xD384;
// Command-buffer flags before controller generation 3 (from 3 on, the waveform flags serve).
inline constexpr uint16_t kOldCommandFlagA = 0xD390;
inline constexpr uint16_t kOldCommandFlagB = 0xD394;
inline constexpr uint8_t kCommandFlagsMovedVersion = 3;
// A waveform flag reads this when its buffer has been played out.
inline constexpr uint32_t kWaveFlagIdle = 0x80;

inline constexpr uint16_t kReadCommand = 0xDF00;
inline constexpr uint16_t kReadLength = 0xDF01;       // 32-bit words minus one
inline constexpr uint16_t kReadDestination = 0xDF02;  // bits 0-9: word index in the buffer
inline constexpr uint16_t kReadAddress = 0xDF04;
inline constexpr uint16_t kReadStart = 0xDF06;  // bit 15: start, busy
inline constexpr uint32_t kReadDestinationMask = 0x3FF;
inline constexpr uint32_t kReadBusyBit = 1u << 15;

// The USB-space read buffer of the read engine, by chip family.
inline constexpr uint16_t kReadBuffer3320 = 0xC800;
inline constexpr uint16_t kReadBufferGigabit = 0xC000;
inline constexpr uint16_t kReadIndexGigabit = 0xFE;

#endif  // PATCH_FLASH_FLASH_REGISTERS_H
