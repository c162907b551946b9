// The lowest flash layer: the chip's flash interface switched on and off, the command and
// waveform buffers, the read engine, and the identification and status reads by bit-bang.
#ifndef PATCH_FLASH_FLASH_INTERFACE_H
#define PATCH_FLASH_FLASH_INTERFACE_H

#include <cstdint>
#include <span>

#include "patch/base/io_request.h"

// Every wait of this layer is bounded by this many register reads; none sleeps.
inline constexpr uint32_t kFlashPollReads = 1000000;

// Each of the chip's two waveform buffers holds this many bytes.
inline constexpr uint32_t kWaveBufferBytes = 64;

// Enables the flash interface; `controller` also sets the flash controller up for transfers.
void FlashConfigEnable(IoRequest* context, Adapter* adapter, bool controller);
void FlashConfigDisable(IoRequest* context, Adapter* adapter, bool controller);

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
// Wait until both command buffers, or both waveform buffers, are done.
uint32_t WaitCommandBuffers(IoRequest* context, Adapter* adapter);
uint32_t WaitWaveBuffers(IoRequest* context, Adapter* adapter);
// Reads `destination.size()` bytes at flash `address` through the read engine.
uint32_t FlashReadRegister(IoRequest* context, Adapter* adapter, uint32_t address,
                           std::span<uint8_t> destination);
// Reads any number of bytes at flash `address` through the read engine, in reads of
// MaxFlashRdSize bytes; the engine's destination word is read once for all of them.
uint32_t FlashReadRange(IoRequest* context, Adapter* adapter, uint32_t address,
                        std::span<uint8_t> destination);

#endif  // PATCH_FLASH_FLASH_INTERFACE_H
