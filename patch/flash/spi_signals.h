// The SPI signals the tool makes itself, and where they go: collected as a waveform for the
// chip's waveform buffers to play, or driven on the pins at once through the bit-bang register.
// The two software transports build every command the same way over this.
#ifndef PATCH_FLASH_SPI_SIGNALS_H
#define PATCH_FLASH_SPI_SIGNALS_H

#include <cstdint>
#include <span>
#include <vector>

#include "patch/base/io_request.h"

class SpiSignals {
 public:
  virtual ~SpiSignals() = default;
  virtual void Select() = 0;
  virtual void Release() = 0;
  // One byte, most significant bit first.
  virtual void Send(uint8_t value) = 0;
  // A 24-bit address, most significant byte first.
  void SendAddress(uint32_t address);
  void SendData(std::span<const uint8_t> data);
};

// Collects the waveform bytes of the signals.
class WaveSignals final : public SpiSignals {
 public:
  void Select() override;
  void Release() override;
  void Send(uint8_t value) override;
  std::span<const uint8_t> Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Drives the signals on the pins, one register write per change, and reads the part's answer.
class PinSignals final : public SpiSignals {
 public:
  PinSignals(IoRequest* context, Adapter* adapter) : context_(context), adapter_(adapter) {}
  void Select() override;
  void Release() override;
  void Send(uint8_t value) override;
  uint8_t Receive();
  void Receive(std::span<uint8_t> destination);

 private:
  void Drive(uint8_t pins);

  IoRequest* context_;
  Adapter* adapter_;
};

#endif  // PATCH_FLASH_SPI_SIGNALS_H
