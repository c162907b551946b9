#include "patch/flash/flash_byte_program.h"

#include <algorithm>
#include <array>
#include <vector>

#include "patch/flash/flash_descriptor.h"
#include "patch/flash/flash_device_table.h"
#include "patch/flash/flash_interface.h"
#include "patch/flash/flash_spi.h"
#include "patch/flash/spi_opcodes.h"
#include "patch/run/result_codes.h"

// Which programming each transport can drive on this part:
//
// - Hardware command mode: the controller runs the descriptor groups it knows (write enable,
//   erase, and page program, whose count byte gives the number of data bytes minus one) and
//   waits for the part to be idle between groups: that is what lets fifteen write-enabled page
//   programs share one command buffer. A page program of one data byte is that very descriptor
//   with the count 0 (eight bytes with its write enable), so byte programming is expressible,
//   some five hundred bytes per buffer. Word programming is not: its 0xAD commands carry data
//   outside the page-program shape, and the controller's contract says neither how it counts
//   such a group nor that it waits for the part after one; a word sent while the part is busy
//   is dropped without a trace.
// - Software waveform mode: the waveform buffers carry the pins themselves, so any command can
//   be played, but the player cannot wait for the part. Word programming works with every word
//   played as its own waveform and the status read by bit-bang before the next one; it needs
//   half the waits of byte programming.
// - Legacy mode: bit-bang drives any command and reads the status between words.
//
// So every mode can drive the part: the hardware mode by single-byte page programs, the software
// modes by word programming.

namespace {

constexpr uint8_t kSpiWriteDisable = 0x04;
constexpr uint8_t kSpiWordProgram = 0xAD;
constexpr uint8_t kErased = 0xFF;

// One byte or word takes the part some ten microseconds; a status read is far longer on the bus.
// The limit only ends the wait for a part that never finishes.
constexpr SpiBusyLimit kWordBusy{0, 20000, E_PG_FLASH_PROGRAM_FAILED};

// A one-byte page program with its write enable.
constexpr size_t kByteDescriptorBytes = 8;

uint32_t HandOverDescriptors(IoRequest* context, Adapter* adapter, std::vector<uint8_t>& batch) {
  if (batch.empty()) {
    return 0;
  }
  batch.resize(BatchHandoverBytes(batch.size()), 0);
  const uint32_t code = FlashWriteRegisterHW(context, adapter, batch);
  batch.clear();
  return code;
}

// Hardware mode: one-byte page-program descriptors, as many as a command buffer takes; the end
// of the write sequence waits for them to be done. Erased bytes (0xFF) are left out:
// programming them changes nothing.
uint32_t ProgramBytes(IoRequest* context, Adapter* adapter, uint32_t address,
                      std::span<const uint8_t> data) {
  std::vector<uint8_t> batch;
  batch.reserve(kMaxDescriptorBytes);
  std::array<uint8_t, kByteDescriptorBytes> descriptor{};
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == kErased) {
      continue;
    }
    if (BatchHandoverBytes(batch.size() + kByteDescriptorBytes) > kMaxDescriptorBytes) {
      if (uint32_t code = HandOverDescriptors(context, adapter, batch)) {
        return code;
      }
    }
    const auto at = static_cast<uint32_t>((address + i) & kSpiAddressMask);
    BuildPageDescriptor(at, data.subspan(i, 1), descriptor);
    batch.insert(batch.end(), descriptor.begin(), descriptor.end());
  }
  return HandOverDescriptors(context, adapter, batch);
}

// Software modes: one word-program sequence over the whole range, widened to even addresses with
// erased bytes. The part leaves the sequence only on write disable, which is sent also after a
// failure so that it takes commands again.
uint32_t ProgramWords(IoRequest* context, Adapter* adapter, uint32_t address,
                      std::span<const uint8_t> data) {
  if (std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == kErased; })) {
    return 0;
  }
  std::vector<uint8_t> words;
  if (address % 2 != 0) {
    words.push_back(kErased);
  }
  words.insert(words.end(), data.begin(), data.end());
  if (words.size() % 2 != 0) {
    words.push_back(kErased);
  }
  const std::span<const uint8_t> all(words);
  const uint32_t start = address & ~1u;
  uint32_t code = SendSpiWrite(context, adapter, {kSpiWordProgram, true, start, all.first(2)});
  for (size_t at = 2; code == 0; at += 2) {
    code = WaitSpiWrite(context, adapter, kWordBusy);
    if (code != 0 || at == all.size()) {
      break;
    }
    code = SendSpiCommand(context, adapter, {kSpiWordProgram, false, 0, all.subspan(at, 2)});
  }
  const uint32_t ended = SendSpiCommand(context, adapter, {kSpiWriteDisable, false, 0, {}});
  if (code == 0) {
    code = ended != 0 ? ended : WaitSpiWrite(context, adapter, kWordBusy);
  }
  return code;
}

}  // namespace

bool FlashProgramsSingleBytes(const FlashTable& flash) {
  const FlashDeviceRow* row = FindIdentifiedFlashDevice(flash.FlashMfrId, flash.FlashDevId);
  return row != nullptr && row->Programming == FlashProgramming::kSingleBytes;
}

uint32_t ProgramSingleBytes(IoRequest* context, Adapter* adapter, uint32_t address,
                            std::span<const uint8_t> data) {
  if (TransportOf(context->Flash) == FlashTransport::kHardware) {
    return ProgramBytes(context, adapter, address, data);
  }
  return ProgramWords(context, adapter, address, data);
}
