/*
 * Turns commands' bytes and addresses into SPI signals, either collected as waveform bytes or
 * driven at once through the bit-bang register. Addresses and data both pass through the virtual
 * Send, so each kind of output supplies just the select, release and byte steps.
 */
#include "patch/flash/spi_signals.h"

#include "patch/device/guarded_access.h"
#include "patch/device/register_type.h"
#include "patch/flash/flash_registers.h"
#include "patch/flash/flash_waveform.h"

void SpiSignals::SendAddress(uint32_t address) {
  for (int shift = 16; shift >= 0; shift -= 8) {
    // The cast keeps the low byte of each shift: 0x012345 goes out as 0x01, 0x23, 0x45.
    Send(static_cast<uint8_t>(address >> shift));
  }
}

void SpiSignals::SendData(std::span<const uint8_t> data) {
  for (uint8_t value : data) {
    Send(value);
  }
}

void WaveSignals::Select() {
  bytes_.push_back(kWaveSelect);
}

void WaveSignals::Release() {
  bytes_.push_back(kWaveRelease);
}

void WaveSignals::Send(uint8_t value) {
  AppendWaveByte(bytes_, value);
}

void PinSignals::Drive(uint8_t pins) {
  WriteRegByte(context_, adapter_, REG_PLA, kFlashBitBang, pins);
}

void PinSignals::Select() {
  Drive(kBangSelect);
}

void PinSignals::Release() {
  Drive(kBangRelease);
}

void PinSignals::Send(uint8_t value) {
  for (int bit = 7; bit >= 0; --bit) {
    const BangBit values = BangBitValues(((value >> bit) & 1) != 0);
    Drive(values.low);
    Drive(values.high);
  }
}

uint8_t PinSignals::Receive() {
  uint8_t value = 0;
  for (int bit = 0; bit < 8; ++bit) {
    Drive(kBangClockLow);
    Drive(kBangClockHigh);
    uint8_t pins = 0;
    ReadRegByte(context_, adapter_, REG_PLA, kFlashBitBang, pins);
    // Sampled after the clock goes high. Each new bit pushes the earlier ones left, so 1, 0, 1
    // gives binary 101.
    value = static_cast<uint8_t>(value << 1 | ((pins & kBangDataIn) != 0 ? 1 : 0));
  }
  return value;
}

void PinSignals::Receive(std::span<uint8_t> destination) {
  for (uint8_t& value : destination) {
    value = Receive();
  }
}
