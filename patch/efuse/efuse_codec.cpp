#include "patch/efuse/efuse_codec.h"

namespace {

constexpr uint32_t kFieldBit16 = 0x10000;      // bit 16 of the 17-bit field
constexpr uint32_t kRegisterBit23 = 0x800000;  // where it travels in the register
constexpr uint32_t kProgramRequest = 0x4000;   // in the high half, with the word address

constexpr uint32_t LowBits(uint32_t count) {
  return (1u << count) - 1;
}

}  // namespace

uint32_t EfuseMarkerPosition(uint32_t wordAddress) {
  const uint32_t c = wordAddress & 0x0F;
  return (wordAddress & 0x10) != 0 ? 16 - c : c;
}

uint32_t EFuseEncodeWord(uint32_t wordAddress, uint16_t data) {
  const uint32_t c = EfuseMarkerPosition(wordAddress);
  const uint32_t w = data;
  const uint32_t field = ((w >> c) << (c + 1)) | (w & LowBits(c)) | (1u << c);
  return (((wordAddress & 0x7F) | kProgramRequest) << 16) | (field & 0xFFFF) |
         ((field & kFieldBit16) != 0 ? kRegisterBit23 : 0);
}

uint8_t EFuseDecodeWord(uint32_t registerValue, uint32_t byteAddress) {
  // Bits 20-16 of the register hold the word address the chip answered for.
  const uint32_t d = EfuseMarkerPosition((registerValue >> 16) & 0x1F);
  const uint32_t field = ((registerValue >> 7) & kFieldBit16) | (registerValue & 0xFFFF);
  const uint32_t word = ((field >> (d + 1)) << d) | (field & LowBits(d));
  return static_cast<uint8_t>((byteAddress & 1) != 0 ? word >> 8 : word);
}
