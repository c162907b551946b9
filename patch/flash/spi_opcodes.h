// The SPI NOR commands the tool sends. Addresses are 24 bits, most significant bit first.
#ifndef PATCH_FLASH_SPI_OPCODES_H
#define PATCH_FLASH_SPI_OPCODES_H

#include <cstdint>

inline constexpr uint8_t kSpiWriteEnable = 0x06;
inline constexpr uint8_t kSpiReadStatus = 0x05;
inline constexpr uint8_t kSpiReadId = 0x9F;
inline constexpr uint8_t kSpiReadData = 0x03;
inline constexpr uint8_t kSpiPageProgram = 0x02;
inline constexpr uint8_t kSpiSectorErase = 0x20;
inline constexpr uint8_t kSpiBlockErase = 0xD8;
inline constexpr uint8_t kSpiChipErase60 = 0x60;
inline constexpr uint8_t kSpiChipEraseC7 = 0xC7;

// Status register bit 0: a program or erase is still running.
inline constexpr uint8_t kSpiStatusBusy = 0x01;

// An erased byte; programming it changes nothing.
inline constexpr uint8_t kSpiErasedByte = 0xFF;

// Flash addresses wrap at 24 bits.
inline constexpr uint32_t kSpiAddressMask = 0xFFFFFF;

#endif  // PATCH_FLASH_SPI_OPCODES_H
