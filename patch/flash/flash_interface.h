// The lowest flash layer: the chip's flash interface switched on and off, and SPI commands,
// addresses and data moved between the tool and the flash in the three transport modes
// (hardware command buffers, software waveform buffers, bit-bang register).
#ifndef PATCH_FLASH_FLASH_INTERFACE_H
#define PATCH_FLASH_FLASH_INTERFACE_H

#include <cstdint>
#include <span>
#include <vector>

#include "patch/run/io_request.h"

// Chip select levels of FlashChipSelect.
inline constexpr uint8_t kFlashSelect = 0x00;
inline constexpr uint8_t kFlashRelease = 0x40;

// Every wait of this layer is bounded by this many register reads; none sleeps.
inline constexpr uint32_t kFlashPollReads = 1000000;

// Each of the chip's two waveform buffers holds this many bytes.
inline constexpr uint32_t kWaveBufferBytes = 64;

enum class FlashTransport : uint8_t {
  kHardware,  // command descriptors in the hardware command buffers
  kWaveform,  // software waveform through the waveform buffers
  kBitBang,   // software waveform driven on the pins through the bit-bang register
};
FlashTransport TransportOf(const FlashTable& flash);

// Enables the flash interface; `controller` also sets the flash controller up for transfers.
void FlashConfigEnable(IoRequest* context, Adapter* adapter, bool controller);
void FlashConfigDisable(IoRequest* context, Adapter* adapter, bool controller);

// The four building operations: with `waveform` they append waveform bytes to `output`,
// without it they drive the pins at once through the bit-bang register.
void FlashChipSelect(IoRequest* context, Adapter* adapter, uint8_t level, bool waveform,
                     std::vector<uint8_t>& output);
void FlashSetCommand(IoRequest* context, Adapter* adapter, uint8_t opcode, bool waveform,
                     std::vector<uint8_t>& output);
void FlashSetAddress(IoRequest* context, Adapter* adapter, uint32_t address, bool waveform,
                     std::vector<uint8_t>& output);
void FlashSetData(IoRequest* context, Adapter* adapter, std::span<const uint8_t> data,
                  bool waveform, std::vector<uint8_t>& output);
// Receives `destination.size()` bytes by bit-bang.
void FlashGetData(IoRequest* context, Adapter* adapter, std::span<uint8_t> destination);

// The three identification bytes (manufacturer, memory type, capacity), by bit-bang in
// every mode. Always 0: a failed access shows as DeviceLost.
uint32_t FlashReadDID(IoRequest* context, Adapter* adapter, uint8_t (&id)[3]);
// The status register, by bit-bang in every mode (bit 0: write in progress).
void FlashReadStatus(IoRequest* context, Adapter* adapter, uint8_t& status);

// Hands one descriptor (or a batch) to a free hardware command buffer.
uint32_t FlashWriteRegisterHW(IoRequest* context, Adapter* adapter,
                              std::span<const uint8_t> descriptor);
// Hands a waveform to the two waveform buffers in the order the chip plays them.
uint32_t FlashWriteRegisterSW(IoRequest* context, Adapter* adapter,
                              std::span<const uint8_t> waveform);
// Waits until both buffers (command buffers with `hardware`, else waveform buffers) are done.
uint32_t ReadCompleteFlag(IoRequest* context, Adapter* adapter, bool hardware);
// Reads `destination.size()` bytes at flash `address` through the read engine.
uint32_t FlashReadRegister(IoRequest* context, Adapter* adapter, uint32_t address,
                           std::span<uint8_t> destination);
// Reads any number of bytes at flash `address` through the read engine, in reads of
// MaxFlashRdSize bytes; the engine's destination word is read once for all of them.
uint32_t FlashReadRange(IoRequest* context, Adapter* adapter, uint32_t address,
                        std::span<uint8_t> destination);

#endif  // PATCH_FLASH_FLASH_INTERFACE_H
