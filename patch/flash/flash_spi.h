// The one small interface the memory operations are written over: send an SPI write command
// (write enable first), wait until the part has done it, read bytes back. Each call picks the
// run's transport: hardware command buffers, software waveform buffers or bit-bang.
#ifndef PATCH_FLASH_FLASH_SPI_H
#define PATCH_FLASH_FLASH_SPI_H

#include <cstdint>
#include <span>

#include "patch/run/io_request.h"

struct SpiWrite {
  uint8_t opcode;
  bool withAddress;
  uint32_t address;
  std::span<const uint8_t> data;
};

// Sends write enable and `command`. In the hardware mode erase commands become descriptors;
// page programs there go through the page batch of FlashWritePage instead.
uint32_t SendSpiWrite(IoRequest* context, Adapter* adapter, const SpiWrite& command);

// Sends `command` alone, without write enable, in the software modes (a command inside a
// sequence the part has already been write-enabled for, or one that needs no enable).
uint32_t SendSpiCommand(IoRequest* context, Adapter* adapter, const SpiWrite& command);

// How long a write may keep the part busy, in status reads, and the pause between them.
struct SpiBusyLimit {
  uint32_t pauseMs;
  uint32_t statusReads;
  uint32_t failure;  // the result when the part stays busy
};
// Waits until the command just sent is done: the command buffers in the hardware mode; the
// waveform buffers played out and the status register's busy bit clear otherwise.
uint32_t WaitSpiWrite(IoRequest* context, Adapter* adapter, const SpiBusyLimit& limit);

// Reads `destination.size()` bytes from `address`: through the read engine in pieces of
// MaxFlashRdSize, or by bit-bang in the legacy mode.
uint32_t SpiRead(IoRequest* context, Adapter* adapter, uint32_t address,
                 std::span<uint8_t> destination);

#endif  // PATCH_FLASH_FLASH_SPI_H
