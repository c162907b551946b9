/*
 * Talks to the serial flash through adapter registers in three ways: pin signals for the ID and
 * status bytes, a pair of buffers for command descriptors or waveforms, and a read engine that
 * fills a buffer. The write calls return once the last buffer is handed over, so
 * WaitCommandBuffers or WaitWaveBuffers has to follow before the work counts as finished.
 * FlashBufToggle in the flash table carries the index of the buffer filled last from one call to
 * the next. Register accesses answer 0 on failure, while the functions here that return a code
 * answer 0 on success.
 */
#include "patch/flash/flash_interface.h"

#include <algorithm>
#include <array>

#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/guarded_access.h"
#include "patch/device/register_type.h"
#include "patch/flash/flash_registers.h"
#include "patch/flash/flash_trace.h"
#include "patch/flash/flash_waveform.h"
#include "patch/flash/spi_master.h"
#include "patch/flash/spi_opcodes.h"
#include "patch/flash/spi_signals.h"

namespace {

constexpr uint32_t kMaxHwDescriptor = 4096;

void TraceStep(IoRequest* context, Adapter* adapter, const char* name) {
  Report(context, DBG_TRACE, 0, "#%d %s...\n", adapter->NicIndex, name);
}

// A transfer failure while the adapter is gone makes every caller stop retrying.
uint32_t TransferFailed(IoRequest* context, uint32_t code) {
  if (context->DeviceLost != 0) {
    context->Flash.FlashHwError = 1;
  }
  return code;
}

void SetByteBits(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t bits, bool set) {
  uint8_t value = 0;
  ReadRegByte(context, adapter, REG_PLA, address, value);
  value = set ? static_cast<uint8_t>(value | bits) : static_cast<uint8_t>(value & ~bits);
  WriteRegByte(context, adapter, REG_PLA, address, value);
}

void SetDwordBits(IoRequest* context, Adapter* adapter, uint16_t address, uint32_t bits, bool set) {
  uint32_t value = 0;
  ReadRegDword(context, adapter, REG_PLA, address, value);
  value = set ? value | bits : value & ~bits;
  WriteRegDword(context, adapter, REG_PLA, address, value);
}

void SetMode(IoRequest* context, Adapter* adapter, bool set) {
  uint32_t value = 0;
  ReadRegDword(context, adapter, REG_PLA, kFlashMode, value);
  // The old mode is cleared first because OR alone would mix its bits with the new one; with set
  // false the field stays 0.
  value &= ~kModeMask;
  if (set) {
    value |= JobSpiMaster(*context).ControllerMode(*context) << kModeShift;
  }
  WriteRegDword(context, adapter, REG_PLA, kFlashMode, value);
}

// Writes `data` in pieces the driver takes. False on the first failed piece.
bool WriteInPieces(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                   std::span<const uint8_t> data) {
  // At least 4, so the loop advances even when MaxRegSizeRW is 0. With 64 and 150 bytes the pieces
  // are 64, 64 and 22.
  const size_t piece = std::max<size_t>(context->MaxRegSizeRW, 4);
  for (size_t done = 0; done < data.size(); done += piece) {
    const size_t length = std::min(piece, data.size() - done);
    if (WriteRegs(context, adapter, type, static_cast<uint16_t>(address + done), &data[done],
                  static_cast<uint16_t>(length)) == 0) {
      return false;
    }
  }
  return true;
}

bool ReadInPieces(IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                  std::span<uint8_t> data, size_t largest) {
  // The smaller of the two limits holds, but never below 4 bytes. After a failure the pieces read
  // so far remain in data.
  const size_t piece = std::max<size_t>(std::min<size_t>(largest, context->MaxRegSizeRW), 4);
  for (size_t done = 0; done < data.size(); done += piece) {
    const size_t length = std::min(piece, data.size() - done);
    if (ReadRegs(context, adapter, type, static_cast<uint16_t>(address + done), &data[done],
                 static_cast<uint16_t>(length)) == 0) {
      return false;
    }
  }
  return true;
}

// Index 0 is buffer A and index 1 buffer B in both arrays; the which arguments and FlashBufToggle
// use the same numbering.
struct BufferPair {
  std::array<uint16_t, 2> buffers;
  std::array<uint16_t, 2> flags;
};

// From kCommandFlagsMovedVersion on, the command flags are in the same registers as the waveform
// flags. The free value is still chosen per use: 0 for a command buffer, kWaveFlagIdle for a
// waveform buffer.
BufferPair CommandBuffers(const IoRequest& context) {
  const bool moved = context.HwSuppFlashVer >= kCommandFlagsMovedVersion;
  return {{context.FlashCmdBufA, context.FlashCmdBufB},
          {moved ? kWaveFlagA : kOldCommandFlagA, moved ? kWaveFlagB : kOldCommandFlagB}};
}

constexpr BufferPair kWaveBuffers{{kWaveBufferA, kWaveBufferB}, {kWaveFlagA, kWaveFlagB}};

void ReportFlagStuck(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_INFO, 0, "#%d Register W waveform complete flag not changed!!!\n",
         adapter->NicIndex);
}

// Hands `content` to buffer `which` of `pair`: the bytes, then its flag.
bool HandOver(IoRequest* context, Adapter* adapter, const BufferPair& pair, int which,
              std::span<const uint8_t> content, uint32_t flagValue) {
  // The flag hands the buffer over, so the bytes go first; the other way round, the hardware could
  // start on incomplete content.
  if (!WriteInPieces(context, adapter, REG_PLA, pair.buffers[which], content)) {
    return false;
  }
  if (WriteRegDword(context, adapter, REG_PLA, pair.flags[which], flagValue) == 0) {
    return false;
  }
  // Recorded only after both writes succeed, so a failed hand-over does not change whose turn it
  // is.
  context->Flash.FlashBufToggle = static_cast<uint8_t>(which);
  return true;
}

// Waits until the waveform buffer `which` is free. 0, or the failure code.
uint32_t WaitWaveBuffer(IoRequest* context, Adapter* adapter, int which) {
  // The limit is a count of register reads, not a time. A failed read ends the wait at once,
  // without the message about the stuck flag.
  for (uint32_t read = 0; read < kFlashPollReads; ++read) {
    uint32_t flag = 0;
    if (ReadRegDword(context, adapter, REG_PLA, kWaveBuffers.flags[which], flag) == 0) {
      return E_PG_FLASH_PROGRAM_FAILED;
    }
    if (flag == kWaveFlagIdle) {
      return 0;
    }
  }
  ReportFlagStuck(context, adapter);
  return E_PG_FLASH_PROGRAM_FAILED;
}

// The two buffers' flag registers, the first one first; false at the first failed read.
bool ReadBothFlags(IoRequest* context, Adapter* adapter, const std::array<uint16_t, 2>& flags,
                   uint32_t& a, uint32_t& b) {
  return ReadRegDword(context, adapter, REG_PLA, flags[0], a) != 0 &&
         ReadRegDword(context, adapter, REG_PLA, flags[1], b) != 0;
}

// The waveform buffer to fill first: the one free first; when both are idle the one after the
// buffer filled last. -1 with `code` set when none became free.
int FirstWaveBuffer(IoRequest* context, Adapter* adapter, uint32_t& code) {
  for (uint32_t read = 0; read < kFlashPollReads; ++read) {
    uint32_t a = 0;
    uint32_t b = 0;
    if (!ReadBothFlags(context, adapter, {kWaveFlagA, kWaveFlagB}, a, b)) {
      code = E_PG_FLASH_PROGRAM_FAILED;
      return -1;
    }
    const bool freeA = a == kWaveFlagIdle;
    const bool freeB = b == kWaveFlagIdle;
    // With both idle the buffers take turns: after 0 comes 1, after 1 comes 0.
    if (freeA && freeB) {
      return context->Flash.FlashBufToggle == 0 ? 1 : 0;
    }
    if (freeA || freeB) {
      return freeA ? 0 : 1;
    }
  }
  ReportFlagStuck(context, adapter);
  code = E_PG_FLASH_PROGRAM_FAILED;
  return -1;
}

// Waits until both buffers of `pair` read `expected`.
uint32_t WaitBothBuffers(IoRequest* context, Adapter* adapter, const BufferPair& pair,
                         uint32_t expected) {
  const FlashTrace trace(context, adapter, "ReadCompleteFlag");
  for (uint32_t read = 0; read < kFlashPollReads; ++read) {
    uint32_t a = 0;
    uint32_t b = 0;
    if (!ReadBothFlags(context, adapter, pair.flags, a, b)) {
      return TransferFailed(context, E_PG_FLASH_PROGRAM_FAILED);
    }
    // Both flags have to match in the same pass; one free buffer while the other still works is
    // not the end.
    if (a == expected && b == expected) {
      // Counts as if buffer 1 was filled last, so the next write begins with buffer 0.
      context->Flash.FlashBufToggle = 1;
      return 0;
    }
  }
  ReportFlagStuck(context, adapter);
  return TransferFailed(context, E_PG_FLASH_PROGRAM_FAILED);
}

// The index counts 4-byte words from the returned base. The engine gets it as its destination and
// ReadThroughEngine fetches the data from base + 4 * index, so the two have to agree.
uint16_t ReadBufferAddress(const Adapter& adapter, uint32_t& index) {
  if (adapter.Family == FAMILY_3320) {
    index = 0;
    return kReadBuffer3320;
  }
  if (adapter.Family == FAMILY_3330 || adapter.Family == FAMILY_3360) {
    index = kReadIndexGigabit;
    return kReadBufferGigabit;
  }
  index = 0;
  return 0;
}

// Reads the 0xDF02 word, whose bits above the buffer index the engine set-up keeps. False on a
// failed access.
bool ReadEngineDestination(IoRequest* context, Adapter* adapter, uint32_t& destination) {
  return ReadRegDword(context, adapter, REG_PLA, kReadDestination, destination) != 0;
}

// Starts the read engine for `n` bytes at `address` into buffer word `index`: command 0 (read),
// the length, the index (the rest of the 0xDF02 word as `destination` holds it), the address and
// the start bit, 0xDF00 to 0xDF07 in one write whose last byte is the start. False on a failed
// access. Register by register (byte, byte, read-modify-write, dword, read-modify-write) the
// same values take seven transfers instead of one for every 512 bytes read, which would make
// reading the flash more than twice as slow; the engine still sees a complete set-up before
// its start bit.
bool StartReadEngine(IoRequest* context, Adapter* adapter, uint32_t address, uint32_t n,
                     uint32_t index, uint32_t destination) {
  // Only the index field is replaced; the bits outside kReadDestinationMask go back as they were
  // read.
  const uint32_t word = (destination & ~kReadDestinationMask) | index;
  const uint32_t at = address & kSpiAddressMask;
  // Bytes are in register order, low byte first: address 0x012345 goes out as 45 23 01. The length
  // is in 4-byte words less one, so 512 bytes give 127 and 5 bytes give 1. That needs n to be at
  // least 1, since n - 1 would wrap at 0, and at most 1024 to fit the byte.
  const uint8_t setup[] = {0,
                           static_cast<uint8_t>((n - 1) >> 2),
                           static_cast<uint8_t>(word),
                           static_cast<uint8_t>(word >> 8),
                           static_cast<uint8_t>(at),
                           static_cast<uint8_t>(at >> 8),
                           static_cast<uint8_t>(at >> 16),
                           static_cast<uint8_t>(kReadBusyBit >> 8)};
  return WriteRegs(context, adapter, REG_PLA, kReadCommand, setup, sizeof setup) != 0;
}

// One read of at most MaxFlashRdSize bytes, the engine set up with `destination` (the 0xDF02
// word as read before).
uint32_t ReadThroughEngine(IoRequest* context, Adapter* adapter, uint32_t address,
                           std::span<uint8_t> out, uint32_t destination) {
  uint32_t index = 0;
  const uint16_t base = ReadBufferAddress(*adapter, index);
  if (!StartReadEngine(context, adapter, address, static_cast<uint32_t>(out.size()), index,
                       destination)) {
    return TransferFailed(context, E_PG_FLASH_READ_FAIL);
  }
  bool done = false;
  // The busy bit clears when the read is complete; fetching the buffer sooner could return bytes
  // of an earlier read.
  for (uint32_t read = 0; read < kFlashPollReads && !done; ++read) {
    uint32_t start = 0;
    if (ReadRegDword(context, adapter, REG_PLA, kReadStart, start) == 0) {
      return TransferFailed(context, E_PG_FLASH_READ_FAIL);
    }
    done = (start & kReadBusyBit) == 0;
  }
  if (!done) {
    Report(context, DBG_INFO, 0, "#%d Register R waveform complete flag not changed!!!\n",
           adapter->NicIndex);
    return TransferFailed(context, E_PG_FLASH_READ_FAIL);
  }
  if (!ReadInPieces(context, adapter, REG_USB, static_cast<uint16_t>(base + 4 * index), out,
                    context->Flash.MaxFlashRdSize)) {
    return TransferFailed(context, E_PG_FLASH_READ_FAIL);
  }
  return 0;
}

}  // namespace

// With controller false only the enable bits are set, which is what FlashReadDID needs for its pin
// signals; with true the SPI mode and the transfer bit are set as well. The transfer bit comes
// last, when mode and enables are in place.
void FlashConfigEnable(IoRequest* context, Adapter* adapter, bool controller) {
  TraceStep(context, adapter, "FlashConfigEnable");
  if (context->Flash.FlashExtraEnable != 0) {
    SetByteBits(context, adapter, kFlashExtra, kExtraEnableBit, true);
  }
  SetByteBits(context, adapter, kFlashControl, kControlEnableBits, true);
  if (controller) {
    SetMode(context, adapter, true);
  }
  SetByteBits(context, adapter, kFlashControl2, kControl2EnableBit, true);
  if (controller) {
    SetDwordBits(context, adapter, kFlashControl, kControlTransferBit, true);
  }
}

// Undoes FlashConfigEnable in reverse order, so the transfer bit is off before the mode is
// cleared. The extra enable bit stays set. Pass the same controller value as for the enable, or
// the mode and transfer bit remain.
void FlashConfigDisable(IoRequest* context, Adapter* adapter, bool controller) {
  TraceStep(context, adapter, "FlashConfigDisable");
  if (controller) {
    SetDwordBits(context, adapter, kFlashControl, kControlTransferBit, false);
  }
  SetByteBits(context, adapter, kFlashControl2, kControl2EnableBit, false);
  if (controller) {
    SetMode(context, adapter, false);
  }
  SetByteBits(context, adapter, kFlashControl, kControlEnableBits, false);
}

// Brings its own enable and disable. The result is 0 whatever the pins deliver, so an absent flash
// shows only in the bytes, which GetFlashInfo tests for all zero.
uint32_t FlashReadDID(IoRequest* context, Adapter* adapter, uint8_t (&id)[3]) {
  const FlashTrace trace(context, adapter, "FlashReadDID");
  FlashConfigEnable(context, adapter, false);
  PinSignals pins(context, adapter);
  // Releasing before selecting gives the part a fresh select edge, whatever state the pins were
  // in; a serial flash takes the next byte as an opcode only after that.
  pins.Release();
  pins.Select();
  pins.Send(kSpiReadId);
  pins.Receive(id);
  pins.Release();
  FlashConfigDisable(context, adapter, false);
  return 0;
}

// Reads the status once and leaves polling to the caller, who also has to enable the pins first:
// unlike FlashReadDID, this does not call FlashConfigEnable.
void FlashReadStatus(IoRequest* context, Adapter* adapter, uint8_t& status) {
  PinSignals pins(context, adapter);
  pins.Select();
  pins.Send(kSpiReadStatus);
  status = pins.Receive();
  pins.Release();
}

uint32_t FlashWriteRegisterHW(IoRequest* context, Adapter* adapter,
                              std::span<const uint8_t> descriptor) {
  const FlashTrace trace(context, adapter, "FlashWriteRegisterHW");
  if (descriptor.size() > kMaxHwDescriptor) {
    Report(context, DBG_INFO, kColorRed, "#%d Maximum flash write length is %d\n",
           adapter->NicIndex, kMaxHwDescriptor);
    return E_PG_FLASH_RWSIZE_MISMATCH;
  }
  const BufferPair pair = CommandBuffers(*context);
  const auto length = static_cast<uint32_t>(descriptor.size());
  for (uint32_t read = 0; read < kFlashPollReads; ++read) {
    uint32_t a = 0;
    uint32_t b = 0;
    if (!ReadBothFlags(context, adapter, pair.flags, a, b)) {
      return TransferFailed(context, E_PG_FLASH_PROGRAM_FAILED);
    }
    // One free buffer is enough, so a second descriptor can be queued while the first still runs.
    if (a != 0 && b != 0) {
      continue;
    }
    int which = 0;
    // Buffer 1 is taken when 0 is busy, or when both are free and 0 was filled last; otherwise
    // buffer 0.
    if (a != 0 || (b == 0 && context->Flash.FlashBufToggle == 0)) {
      which = 1;
    }
    // From here the part may get work, even when the hand-over reports a failure.
    context->Flash.FlashWriteUnsettled = 1;
    // The length doubles as the busy mark: a non-zero flag means the buffer is taken, and it
    // counts as free again at 0.
    if (!HandOver(context, adapter, pair, which, descriptor, length)) {
      return TransferFailed(context, E_PG_FLASH_PROGRAM_FAILED);
    }
    return 0;
  }
  ReportFlagStuck(context, adapter);
  return TransferFailed(context, E_PG_FLASH_PROGRAM_FAILED);
}

uint32_t FlashWriteRegisterSW(IoRequest* context, Adapter* adapter,
                              std::span<const uint8_t> waveform) {
  const FlashTrace trace(context, adapter, "FlashWriteRegisterSW");
  if (waveform.size() > context->Flash.MaxFlashWrSize) {
    Report(context, DBG_INFO, kColorRed, "#%d Maximum flash write length is %d\n",
           adapter->NicIndex, context->Flash.MaxFlashWrSize);
    return E_PG_FLASH_RWSIZE_MISMATCH;
  }
  int which = -1;
  for (size_t done = 0; done < waveform.size(); done += kWaveBufferBytes) {
    uint32_t code = 0;
    if (which < 0) {
      which = FirstWaveBuffer(context, adapter, code);
    } else {
      // Pieces of one waveform have to play in order, so each waits for the other buffer in strict
      // turn rather than taking whichever is free.
      which = 1 - which;
      code = WaitWaveBuffer(context, adapter, which);
    }
    if (which < 0 || code != 0) {
      return TransferFailed(context, code);
    }
    // Space after the waveform idles with chip select released.
    std::array<uint8_t, kWaveBufferBytes> load;
    load.fill(kWaveRelease);
    const size_t length = std::min<size_t>(kWaveBufferBytes, waveform.size() - done);
    std::copy_n(waveform.begin() + static_cast<ptrdiff_t>(done), length, load.begin());
    // For waveform buffers the flag value 0 is the hand-over, the opposite of the command buffers,
    // where 0 means free.
    if (!HandOver(context, adapter, kWaveBuffers, which, load, 0)) {
      return TransferFailed(context, E_PG_FLASH_PROGRAM_FAILED);
    }
  }
  return 0;
}

uint32_t WaitCommandBuffers(IoRequest* context, Adapter* adapter) {
  // On failure FlashWriteUnsettled keeps its value, as the part may still be working.
  const uint32_t code = WaitBothBuffers(context, adapter, CommandBuffers(*context), 0);
  if (code == 0) {
    // The command buffers read free only once the part is idle again.
    context->Flash.FlashWriteUnsettled = 0;
  }
  return code;
}

uint32_t WaitWaveBuffers(IoRequest* context, Adapter* adapter) {
  return WaitBothBuffers(context, adapter, kWaveBuffers, kWaveFlagIdle);
}

uint32_t FlashReadRegister(IoRequest* context, Adapter* adapter, uint32_t address,
                           std::span<uint8_t> destination) {
  const FlashTrace trace(context, adapter, "FlashReadRegister");
  const uint32_t largest = context->Flash.MaxFlashRdSize;
  if (destination.size() > largest) {
    Report(context, DBG_INFO, kColorRed, "#%d Maximum flash read length is %d\n", adapter->NicIndex,
           largest);
    return E_PG_FLASH_RWSIZE_MISMATCH;
  }
  // An empty read succeeds without a register access; it must not reach StartReadEngine, where n -
  // 1 would wrap.
  if (destination.empty()) {
    return 0;
  }
  uint32_t word = 0;
  if (!ReadEngineDestination(context, adapter, word)) {
    return TransferFailed(context, E_PG_FLASH_READ_FAIL);
  }
  return ReadThroughEngine(context, adapter, address, destination, word);
}

uint32_t FlashReadRange(IoRequest* context, Adapter* adapter, uint32_t address,
                        std::span<uint8_t> destination) {
  const FlashTrace trace(context, adapter, "FlashReadRange");
  // At least 4, so the loop advances even with MaxFlashRdSize 0. With 512, a read of 1300 bytes
  // takes pieces of 512, 512 and 276.
  const size_t piece = std::max<uint32_t>(context->Flash.MaxFlashRdSize, 4);
  // Read once for the whole range: each engine start writes the same index and keeps the other
  // bits, so the word stays valid for the later pieces.
  uint32_t word = 0;
  if (!destination.empty() && !ReadEngineDestination(context, adapter, word)) {
    return TransferFailed(context, E_PG_FLASH_READ_FAIL);
  }
  for (size_t done = 0; done < destination.size(); done += piece) {
    const size_t length = std::min(piece, destination.size() - done);
    const auto at = static_cast<uint32_t>((address + done) & kSpiAddressMask);
    // Stops at the first failed piece; the earlier pieces are then already in destination.
    if (uint32_t code =
            ReadThroughEngine(context, adapter, at, destination.subspan(done, length), word)) {
      return code;
    }
  }
  return 0;
}
