// The two software transports: the tool makes the SPI signals itself, as a waveform the chip's
// waveform buffers play or by bit-bang on the pins, and reads the part's status register by
// bit-bang to know when a write is done. Any command can be sent so, but nothing waits for
// the part in between: every write is followed by a status wait.
#include <algorithm>
#include <vector>

#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/device_wait.h"
#include "patch/flash/flash_interface.h"
#include "patch/flash/flash_registers.h"
#include "patch/flash/spi_master.h"
#include "patch/flash/spi_opcodes.h"
#include "patch/flash/spi_signals.h"

namespace {

constexpr uint8_t kSpiWriteDisable = 0x04;
constexpr uint8_t kSpiWordProgram = 0xAD;

// A page program takes the part a few milliseconds; one status read is some forty register
// transfers. The limit only ends the wait for a part that never finishes.
constexpr SpiBusyLimit kProgramBusy{0, 20000, E_PG_FLASH_PROGRAM_FAILED};
// One byte or word takes the part some ten microseconds.
constexpr SpiBusyLimit kWordBusy{0, 20000, E_PG_FLASH_PROGRAM_FAILED};

void BuildCommand(SpiSignals& signals, const SpiWrite& command, bool writeEnable) {
  if (writeEnable) {
    signals.Select();
    signals.Send(kSpiWriteEnable);
    signals.Release();
  }
  signals.Select();
  signals.Send(command.opcode);
  if (command.withAddress) {
    signals.SendAddress(command.address & kSpiAddressMask);
  }
  signals.SendData(command.data);
  signals.Release();
}

// Hands a waveform over in pieces of MaxFlashWrSize.
uint32_t SendWaveform(IoRequest* context, Adapter* adapter, std::span<const uint8_t> waveform) {
  const size_t piece = std::max<uint32_t>(context->Flash.MaxFlashWrSize, 1);
  for (size_t done = 0; done < waveform.size(); done += piece) {
    const size_t length = std::min(piece, waveform.size() - done);
    if (uint32_t code = FlashWriteRegisterSW(context, adapter, waveform.subspan(done, length))) {
      return code;
    }
  }
  return 0;
}

// Reads the status register until the busy bit clears.
uint32_t WaitStatus(IoRequest* context, Adapter* adapter, const SpiBusyLimit& limit) {
  for (uint32_t read = 0; read < limit.statusReads; ++read) {
    uint8_t status = 0;
    FlashReadStatus(context, adapter, status);
    if (context->DeviceLost != 0) {
      context->Flash.FlashHwError = 1;
      return limit.failure;
    }
    if ((status & kSpiStatusBusy) == 0) {
      context->Flash.FlashWriteUnsettled = 0;
      return 0;
    }
    DeviceWait(context, limit.pauseMs);
  }
  Report(context, DBG_INFO, kColorRed, "#%d Flash stays busy !!!\n", adapter->NicIndex);
  return limit.failure;
}

class SoftwareMaster : public SpiMaster {
 public:
  uint32_t ControllerMode(const IoRequest&) const override { return kModeSoftware; }
  bool SpansionChipEraseC7() const override { return false; }
  uint32_t SendWrite(IoRequest* context, Adapter* adapter, const SpiWrite& command) const override {
    return Send(context, adapter, command, true);
  }
  uint32_t ProgramPage(IoRequest* context, Adapter* adapter, uint32_t address,
                       std::span<const uint8_t> data) const override {
    if (uint32_t code = SendWrite(context, adapter, {kSpiPageProgram, true, address, data})) {
      return code;
    }
    return WaitWrite(context, adapter, kProgramBusy);
  }
  uint32_t ProgramSingleBytes(IoRequest* context, Adapter* adapter, uint32_t address,
                              std::span<const uint8_t> data) const override;
  uint32_t DrainSequence(IoRequest* context, Adapter* adapter) const override {
    return WaitWaveBuffers(context, adapter);
  }
  // Every command has been waited for already.
  uint32_t DrainSector(IoRequest*, Adapter*) const override { return 0; }

 protected:
  ~SoftwareMaster() = default;
  // Sends `command`, with write enable first when `writeEnable`.
  virtual uint32_t Send(IoRequest* context, Adapter* adapter, const SpiWrite& command,
                        bool writeEnable) const = 0;
};

// One word-program sequence over the whole range, widened to even addresses with erased bytes:
// every word sent as its own command and the status read before the next one. The part leaves
// the sequence only on write disable, which is sent also after a failure so that it takes
// commands again.
uint32_t SoftwareMaster::ProgramSingleBytes(IoRequest* context, Adapter* adapter, uint32_t address,
                                            std::span<const uint8_t> data) const {
  if (std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == kSpiErasedByte; })) {
    return 0;
  }
  std::vector<uint8_t> words;
  if (address % 2 != 0) {
    words.push_back(kSpiErasedByte);
  }
  words.insert(words.end(), data.begin(), data.end());
  if (words.size() % 2 != 0) {
    words.push_back(kSpiErasedByte);
  }
  const std::span<const uint8_t> all(words);
  const uint32_t start = address & ~1u;
  uint32_t code = SendWrite(context, adapter, {kSpiWordProgram, true, start, all.first(2)});
  for (size_t at = 2; code == 0; at += 2) {
    code = WaitWrite(context, adapter, kWordBusy);
    if (code != 0 || at == all.size()) {
      break;
    }
    code = Send(context, adapter, {kSpiWordProgram, false, 0, all.subspan(at, 2)}, false);
  }
  const uint32_t ended = Send(context, adapter, {kSpiWriteDisable, false, 0, {}}, false);
  if (code == 0) {
    code = ended != 0 ? ended : WaitWrite(context, adapter, kWordBusy);
  }
  return code;
}

class WaveformBuffers final : public SoftwareMaster {
 public:
  // The status is read on the pins the waveform player drives: let it finish first.
  uint32_t WaitWrite(IoRequest* context, Adapter* adapter,
                     const SpiBusyLimit& limit) const override {
    if (uint32_t code = WaitWaveBuffers(context, adapter)) {
      return code;
    }
    return WaitStatus(context, adapter, limit);
  }
  uint32_t Read(IoRequest* context, Adapter* adapter, uint32_t address,
                std::span<uint8_t> destination) const override {
    return FlashReadRange(context, adapter, address, destination);
  }

 private:
  uint32_t Send(IoRequest* context, Adapter* adapter, const SpiWrite& command,
                bool writeEnable) const override {
    context->Flash.FlashWriteUnsettled = 1;
    WaveSignals signals;
    BuildCommand(signals, command, writeEnable);
    return SendWaveform(context, adapter, signals.Bytes());
  }
};

class BitBang final : public SoftwareMaster {
 public:
  uint32_t WaitWrite(IoRequest* context, Adapter* adapter,
                     const SpiBusyLimit& limit) const override {
    return WaitStatus(context, adapter, limit);
  }
  uint32_t Read(IoRequest* context, Adapter* adapter, uint32_t address,
                std::span<uint8_t> destination) const override {
    PinSignals pins(context, adapter);
    pins.Select();
    pins.Send(kSpiReadData);
    pins.SendAddress(address & kSpiAddressMask);
    pins.Receive(destination);
    pins.Release();
    if (context->DeviceLost != 0) {
      context->Flash.FlashHwError = 1;
      return E_PG_FLASH_READ_FAIL;
    }
    return 0;
  }

 private:
  uint32_t Send(IoRequest* context, Adapter* adapter, const SpiWrite& command,
                bool writeEnable) const override {
    context->Flash.FlashWriteUnsettled = 1;
    PinSignals pins(context, adapter);
    BuildCommand(pins, command, writeEnable);
    return 0;
  }
};

}  // namespace

const SpiMaster& WaveformMaster() {
  static const WaveformBuffers master{};
  return master;
}

const SpiMaster& BitBangMaster() {
  static const BitBang master{};
  return master;
}
