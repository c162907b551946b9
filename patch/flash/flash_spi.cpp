/*
 * Carries SPI commands to the flash over the transport chosen by TransportOf. A write goes out as
 * a descriptor in the hardware mode; otherwise the same select, opcode, address, data and release
 * steps either drive the pins or fill a waveform that is then sent in pieces. Callers follow a
 * send with WaitSpiWrite, since sending does not wait for the part. FlashWriteUnsettled links the
 * two: the software path sets it, a ready status clears it, and SpiRead waits first while it is
 * set.
 */
#include "patch/flash/flash_spi.h"

#include <algorithm>
#include <vector>

#include "patch/device/device_wait.h"
#include "patch/flash/flash_descriptor.h"
#include "patch/flash/flash_interface.h"
#include "patch/flash/spi_opcodes.h"
#include "patch/run/print.h"
#include "patch/run/result_codes.h"

namespace {

// The wait of a read behind an unfinished write: as long as the longest erase may take.
constexpr SpiBusyLimit kSettleBusy{1, 60000, E_PG_FLASH_READ_FAIL};

// Only the opcode and, if asked for, the address reach the descriptor; command.data is not sent on
// this path.
uint32_t SendDescriptor(IoRequest* context, Adapter* adapter, const SpiWrite& command) {
  uint8_t descriptor[kEraseDescriptorBytes] = {};
  if (command.withAddress) {
    BuildEraseDescriptor(command.opcode, command.address, descriptor);
    return FlashWriteRegisterHW(context, adapter, descriptor);
  }
  BuildChipEraseDescriptor(command.opcode, descriptor);
  return FlashWriteRegisterHW(context, adapter,
                              std::span(descriptor).first(kChipEraseDescriptorBytes));
}

// Hands a waveform over in pieces of MaxFlashWrSize.
uint32_t SendWaveform(IoRequest* context, Adapter* adapter, std::span<const uint8_t> waveform) {
  // The floor of 1 keeps the loop advancing when MaxFlashWrSize is 0. With a limit of 256, a
  // 600-byte waveform goes out as 256, 256 and 88 bytes.
  const size_t piece = std::max<uint32_t>(context->Flash.MaxFlashWrSize, 1);
  for (size_t done = 0; done < waveform.size(); done += piece) {
    const size_t length = std::min(piece, waveform.size() - done);
    if (uint32_t code = FlashWriteRegisterSW(context, adapter, waveform.subspan(done, length))) {
      return code;
    }
  }
  return 0;
}

// The software modes: in the legacy mode the building drives the pins; otherwise it collects
// the waveform.
uint32_t SendSoftware(IoRequest* context, Adapter* adapter, const SpiWrite& command,
                      bool writeEnable) {
  const bool waveform = TransportOf(context->Flash) == FlashTransport::kWaveform;
  // Set before the first signal, so a send that fails half-way still makes the next read wait.
  context->Flash.FlashWriteUnsettled = 1;
  std::vector<uint8_t> signals;
  // Write enable needs its own select and release: the part takes it as a complete command only
  // when chip select rises.
  if (writeEnable) {
    FlashChipSelect(context, adapter, kFlashSelect, waveform, signals);
    FlashSetCommand(context, adapter, kSpiWriteEnable, waveform, signals);
    FlashChipSelect(context, adapter, kFlashRelease, waveform, signals);
  }
  FlashChipSelect(context, adapter, kFlashSelect, waveform, signals);
  FlashSetCommand(context, adapter, command.opcode, waveform, signals);
  if (command.withAddress) {
    FlashSetAddress(context, adapter, command.address & kSpiAddressMask, waveform, signals);
  }
  FlashSetData(context, adapter, command.data, waveform, signals);
  FlashChipSelect(context, adapter, kFlashRelease, waveform, signals);
  // In bit-bang mode the signals have already gone out, so 0 does not prove that the part received
  // them; a lost adapter shows up in WaitSpiWrite.
  return waveform ? SendWaveform(context, adapter, signals) : 0;
}

}  // namespace

uint32_t SendSpiWrite(IoRequest* context, Adapter* adapter, const SpiWrite& command) {
  if (TransportOf(context->Flash) == FlashTransport::kHardware) {
    return SendDescriptor(context, adapter, command);
  }
  return SendSoftware(context, adapter, command, true);
}

uint32_t SendSpiCommand(IoRequest* context, Adapter* adapter, const SpiWrite& command) {
  return SendSoftware(context, adapter, command, false);
}

uint32_t WaitSpiWrite(IoRequest* context, Adapter* adapter, const SpiBusyLimit& limit) {
  const FlashTransport transport = TransportOf(context->Flash);
  if (transport == FlashTransport::kHardware) {
    return ReadCompleteFlag(context, adapter, true);
  }
  // The status is read on the pins the waveform player drives: let it finish first.
  if (transport == FlashTransport::kWaveform) {
    if (uint32_t code = ReadCompleteFlag(context, adapter, false)) {
      return code;
    }
  }
  // With kSettleBusy, 60000 reads and a 1 ms pause after each busy one allow about a minute or
  // more.
  for (uint32_t read = 0; read < limit.statusReads; ++read) {
    uint8_t status = 0;
    FlashReadStatus(context, adapter, status);
    // Checked before the status, because the initial 0 would otherwise pass for a ready part.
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
  // FlashWriteUnsettled stays set here, so a later SpiRead waits again instead of trusting the
  // part.
  Report(context, DBG_INFO, kColorRed, "#%d Flash stays busy !!!\n", adapter->NicIndex);
  return limit.failure;
}

uint32_t SpiRead(IoRequest* context, Adapter* adapter, uint32_t address,
                 std::span<uint8_t> destination) {
  // A part still programming or erasing ignores the read command: what came back would be no
  // data at all, and could even match what a check expects.
  if (context->Flash.FlashWriteUnsettled != 0 && WaitSpiWrite(context, adapter, kSettleBusy) != 0) {
    return E_PG_FLASH_READ_FAIL;
  }
  if (TransportOf(context->Flash) != FlashTransport::kBitBang) {
    return FlashReadRange(context, adapter, address, destination);
  }
  std::vector<uint8_t> none;
  FlashChipSelect(context, adapter, kFlashSelect, false, none);
  FlashSetCommand(context, adapter, kSpiReadData, false, none);
  FlashSetAddress(context, adapter, address & kSpiAddressMask, false, none);
  FlashGetData(context, adapter, destination);
  FlashChipSelect(context, adapter, kFlashRelease, false, none);
  // The pin steps are not checked one by one; after a loss the contents of destination must not be
  // used.
  if (context->DeviceLost != 0) {
    context->Flash.FlashHwError = 1;
    return E_PG_FLASH_READ_FAIL;
  }
  return 0;
}
