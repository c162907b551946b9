/*
 * Encodes a byte as eight waveform bytes, one clock each.
 */
#include "patch/flash/flash_waveform.h"

void AppendWaveByte(std::vector<uint8_t>& waveform, uint8_t value) {
  for (int bit = 7; bit >= 0; --bit) {
    waveform.push_back(((value >> bit) & 1) != 0 ? kWaveBit1 : kWaveBit0);
  }
}
