/*
 * Locates the fixed bytes of an EEPROM image from its size, fills and checks its head, and keeps a
 * run count in two bytes. The offset functions are plain subtractions, so the size must be at
 * least 6 or they wrap around. The counter starts at 0xFF 0xFF and loses one bit per run.
 */
#include "patch/autoload/eeprom_container.h"

#include <algorithm>
#include <bit>

namespace {

constexpr ErrorStatusFlag kErrorStatusFlags[] = {
    {0x01, "EEPROM_IO_ERR_PRE_READ"},
    {0x02, "EEPROM_IO_ERR_RECOVERY"},
    {0x04, "EEPROM_IO_ERR_RECOVERY_COUNT_EXCEED"},
    {0x08, "EEPROM_IO_ERR_ERASED"},
};

// Subtracting 1 flips the lowest set bit and the zeros below it, so the AND drops just that bit:
// 0xFC becomes 0xF8. Zero stays zero.
uint8_t ClearLowestSetBit(uint8_t value) {
  return static_cast<uint8_t>(value & (value - 1));
}

}  // namespace

uint32_t EepromLimitFor(uint32_t eepromSize) {
  return eepromSize - kEepromTailBytes;
}

uint32_t EepromErrorStatusOffset(uint32_t eepromSize) {
  return eepromSize - 3;
}

uint32_t EepromCounterFirstOffset(uint32_t eepromSize) {
  return eepromSize - 1;
}

uint32_t EepromCounterSecondOffset(uint32_t eepromSize) {
  return eepromSize - 2;
}

std::span<const ErrorStatusFlag> EepromErrorStatusFlags() {
  return kErrorStatusFlags;
}

bool EepromIdCodePresent(std::span<const uint8_t> image) {
  // The size test comes first so that a shorter image is never indexed.
  return image.size() >= 2 && image[0] == (kEepromIdCode & 0xFF) && image[1] == kEepromIdCode >> 8;
}

void PutEepromIdCode(std::span<uint8_t> image) {
  image[0] = kEepromIdCode & 0xFF;
  image[1] = kEepromIdCode >> 8;
}

void PutEepromHead(std::span<uint8_t> image,
                   const std::array<uint8_t, kEepromNodeIdBytes>& nodeId) {
  PutEepromIdCode(image);
  std::copy(nodeId.begin(), nodeId.end(), image.begin() + kEepromNodeIdOffset);
}

uint32_t WriteCount(uint8_t first, uint8_t second) {
  // Set bits are runs still to be counted: 0xF0 and 0xFF hold 12, giving 4.
  return 16 - static_cast<uint32_t>(std::popcount(first) + std::popcount(second));
}

bool WriteCountSaturated(uint8_t first, uint8_t second) {
  return first == 0 && second == 0;
}

void CountOneWrite(uint8_t& first, uint8_t& second) {
  if (first != 0) {
    first = ClearLowestSetBit(first);
  } else {
    second = ClearLowestSetBit(second);
  }
}
