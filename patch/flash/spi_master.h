// The SPI master the flash memory operations are written over: what the three transports
// differ in. The job chooses one where its flash flow starts (SelectSpiMaster) and every
// operation reaches it through the run context (JobSpiMaster).
#ifndef PATCH_FLASH_SPI_MASTER_H
#define PATCH_FLASH_SPI_MASTER_H

#include <cstdint>
#include <span>

#include "patch/base/io_request.h"

enum class FlashTransport : uint8_t {
  kHardware,  // command descriptors in the hardware command buffers
  kWaveform,  // software waveform through the waveform buffers
  kBitBang,   // software waveform driven on the pins through the bit-bang register
};

struct SpiWrite {
  uint8_t opcode;
  bool withAddress;
  uint32_t address;
  std::span<const uint8_t> data;
};

// How long a write may keep the part busy, in status reads, and the pause between them.
struct SpiBusyLimit {
  uint32_t pauseMs;
  uint32_t statusReads;
  uint32_t failure;  // the result when the part stays busy
};

class SpiMaster {
 public:
  // The controller mode FlashConfigEnable sets for transfers.
  virtual uint32_t ControllerMode(const IoRequest& context) const = 0;
  // Whether Spansion parts take 0xC7 for chip erase here (0x60 otherwise).
  virtual bool SpansionChipEraseC7() const = 0;
  // Sends write enable and `command`.
  virtual uint32_t SendWrite(IoRequest* context, Adapter* adapter,
                             const SpiWrite& command) const = 0;
  // Waits until the command just sent is done; `limit` bounds a wait on the status register.
  virtual uint32_t WaitWrite(IoRequest* context, Adapter* adapter,
                             const SpiBusyLimit& limit) const = 0;
  // Reads `destination.size()` bytes at `address` from a part that is idle.
  virtual uint32_t Read(IoRequest* context, Adapter* adapter, uint32_t address,
                        std::span<uint8_t> destination) const = 0;
  // Programs one page (1 to 256 bytes) inside a write sequence.
  virtual uint32_t ProgramPage(IoRequest* context, Adapter* adapter, uint32_t address,
                               std::span<const uint8_t> data) const = 0;
  // Sends the program commands for `data` (at most a page, from `address` inside one page) on
  // a part that takes single bytes only (FlashProgramsSingleBytes), inside a write sequence:
  // the controller is on, and DrainSequence waits for what is still buffered.
  virtual uint32_t ProgramSingleBytes(IoRequest* context, Adapter* adapter, uint32_t address,
                                      std::span<const uint8_t> data) const = 0;
  // Ends a write sequence: waits until every buffer it filled is done.
  virtual uint32_t DrainSequence(IoRequest* context, Adapter* adapter) const = 0;
  // Ends a sector inside a write sequence that goes on: its pages handed over and done.
  virtual uint32_t DrainSector(IoRequest* context, Adapter* adapter) const = 0;

 protected:
  ~SpiMaster() = default;
};

// The transports (spi_master_hw.cpp, spi_master_sw.cpp).
const SpiMaster& CommandBufferMaster();
const SpiMaster& WaveformMaster();
const SpiMaster& BitBangMaster();

// The transport the options and the driver check left in `flash`.
FlashTransport TransportOf(const FlashTable& flash);
// Chooses the job's master from TransportOf, once, where the flash flow starts.
void SelectSpiMaster(FlashTable& flash);
inline const SpiMaster& JobSpiMaster(const IoRequest& context) {
  return *context.Flash.Master;
}

#endif  // PATCH_FLASH_SPI_MASTER_H
