/*
 * Pins down the bit order of waveform bytes and the bit-bang register values.
 */
#include "patch/flash/flash_waveform.h"

#include <gtest/gtest.h>

#include <vector>

namespace KV_UNITY_ID {

TEST(WaveByte, MostSignificantBitFirst) {
  std::vector<uint8_t> wave;
  // 0x9F is 1001 1111, so two zero clocks follow the first one.
  AppendWaveByte(wave, 0x9F);
  EXPECT_EQ(wave, (std::vector<uint8_t>{0x62, 0x40, 0x40, 0x62, 0x62, 0x62, 0x62, 0x62}));
  // Appending keeps the first eight entries, giving 16.
  AppendWaveByte(wave, 0x00);
  EXPECT_EQ(wave.size(), 16u);
  EXPECT_EQ(wave.back(), kWaveBit0);
}

TEST(BangBit, RegisterValuesOfEachBit) {
  EXPECT_EQ(BangBitValues(true).low, 0x90);
  EXPECT_EQ(BangBitValues(true).high, 0xB0);
  EXPECT_EQ(BangBitValues(false).low, 0x80);
  EXPECT_EQ(BangBitValues(false).high, 0xA0);
}

}  // namespace KV_UNITY_ID
