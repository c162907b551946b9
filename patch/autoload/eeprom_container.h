// The EEPROM around the records: the identification code, the node ID, the limit byte that
// always stays 0xFF, the error status byte and the write counter at the end of the part.
#ifndef PATCH_AUTOLOAD_EEPROM_CONTAINER_H
#define PATCH_AUTOLOAD_EEPROM_CONTAINER_H

#include <array>
#include <cstdint>
#include <span>

inline constexpr uint16_t kEepromIdCode = 0x8129;  // byte 0 = 0x29, byte 1 = 0x81
inline constexpr uint32_t kEepromNodeIdOffset = 2;
inline constexpr uint32_t kEepromNodeIdBytes = 6;
inline constexpr uint32_t kEepromRecordStart = 8;
inline constexpr uint32_t kEepromTailBytes = 6;

// The limit byte (EepromSize - 6): no record may cover it.
uint32_t EepromLimitFor(uint32_t eepromSize);
// Error status byte and the two write-counter bytes.
uint32_t EepromErrorStatusOffset(uint32_t eepromSize);
uint32_t EepromCounterFirstOffset(uint32_t eepromSize);   // EepromSize - 1, cleared first
uint32_t EepromCounterSecondOffset(uint32_t eepromSize);  // EepromSize - 2

// Flags of the error status byte: a cleared bit means the condition occurred.
struct ErrorStatusFlag {
  uint8_t bit;
  const char* name;
};
std::span<const ErrorStatusFlag> EepromErrorStatusFlags();

// True when the identification code is in place.
bool EepromIdCodePresent(std::span<const uint8_t> image);
// Writes the identification code into an image of at least 2 bytes.
void PutEepromIdCode(std::span<uint8_t> image);
// Writes the identification code and the node ID into an image of at least 8 bytes.
void PutEepromHead(std::span<uint8_t> image, const std::array<uint8_t, kEepromNodeIdBytes>& nodeId);

// Programming runs recorded by the write counter (a thermometer code): the number of cleared
// bits; 16 with both bytes zero, which is shown as "More than 16".
uint32_t WriteCount(uint8_t first, uint8_t second);
bool WriteCountSaturated(uint8_t first, uint8_t second);
// The counter after one more run: the lowest set bit cleared, the first byte before the
// second. Nothing changes once both are zero.
void CountOneWrite(uint8_t& first, uint8_t& second);

#endif  // PATCH_AUTOLOAD_EEPROM_CONTAINER_H
