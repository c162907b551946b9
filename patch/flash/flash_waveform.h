// The SPI signals as the tool drives them itself: waveform bytes for the chip's waveform
// buffers, and the values of the bit-bang register. Pure; spi_signals sends them.
#ifndef PATCH_FLASH_FLASH_WAVEFORM_H
#define PATCH_FLASH_FLASH_WAVEFORM_H

#include <cstdint>
#include <vector>

// Waveform bytes: two pin states per byte (chip select, clock, data out).
inline constexpr uint8_t kWaveSelect = 0x00;   // chip select asserted
inline constexpr uint8_t kWaveRelease = 0x88;  // chip select released; also the idle filler
inline constexpr uint8_t kWaveBit0 = 0x40;     // one clock with data 0
inline constexpr uint8_t kWaveBit1 = 0x62;     // one clock with data 1

// Bit-bang register values (bit 7 drive enable, bit 6 chip select high = released, bit 5
// clock, bit 4 data out, bit 3 data in).
inline constexpr uint8_t kBangSelect = 0x80;
inline constexpr uint8_t kBangRelease = 0xC0;
inline constexpr uint8_t kBangClockLow = 0x80;
inline constexpr uint8_t kBangClockHigh = 0xA0;
inline constexpr uint8_t kBangDataOut = 0x10;
inline constexpr uint8_t kBangDataIn = 0x08;

// Appends the 8 waveform bytes of `value`, most significant bit first.
void AppendWaveByte(std::vector<uint8_t>& waveform, uint8_t value);

// The two register writes that send bit `bit`: data set with clock low, then clock high.
struct BangBit {
  uint8_t low;
  uint8_t high;
};
constexpr BangBit BangBitValues(bool bit) {
  const uint8_t data = bit ? kBangDataOut : 0;
  return {static_cast<uint8_t>(kBangClockLow | data), static_cast<uint8_t>(kBangClockHigh | data)};
}

#endif  // PATCH_FLASH_FLASH_WAVEFORM_H
