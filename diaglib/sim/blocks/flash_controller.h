// The chip's serial-flash interface and the three ways it reaches the SPI part (PLA registers):
//   0xE81C (byte)   bits 7-6: interface enabled
//   0xE81D (byte)   bit-bang: bit 7 drive, bit 6 chip select (high = released), bit 5 clock,
//                   bit 4 data out, bit 3 data in (read); bit 15 of the 0xE81C dword
//   0xE822 (byte)   bit 3: interface enabled
//   0xE83C (dword)  bits 17-16: controller mode, 01 waveform buffers, 10 (generation 0-1) or
//                   11 (generation 2-4) hardware command buffers
//   0xE84C (byte)   bit 4: extra enable, needed by chips that have it (the register itself
//                   belongs to power management)
//   0xD300, 0xD340  two 64-byte waveform buffers, played in controller mode 01 with bit 15 set;
//                   their flags 0xD380, 0xD384 read 0x80 when played out (also at power-on);
//                   writing 0 hands a buffer over. Each byte holds two pin states,
//                   low nibble first: bit 3 chip select (high = released), bit 2 clock, bit 1
//                   data; only 0x00, 0x88, 0x40 and 0x62 are waveform, anything else counts as
//                   a protocol error.
//   command buffers (FlashInterface) with flags 0xD380/0xD384 (generation 3-4) or 0xD390/0xD394
//                   (0 at power-on), run in the hardware command mode with bit 15 set: writing
//                   n hands over n descriptor bytes; the flag reads n until the controller has
//                   run them and the part is idle again, then 0. Writing 0 marks a buffer free.
//   0xDF00-0xDF09   read engine: command (0 = read), length in words minus one, bits 9-0 of
//                   the 0xDF02 word: word index, 0xDF04-0xDF06: flash address, bit 7 of 0xDF07
//                   (bit 15 of the 0xDF06 dword): start, reads 1 while busy. The words land in
//                   the USB space at read base + 4 x index.
// Buffers handed over are played or run in the order they were handed over (a buffer handed over
// while the other one is pending waits for it). Buffer contents are plain registers the
// controller reads when a buffer is handed over. The pins hold their last state between buffers,
// so a transaction may span buffers; 0x88 filler inside one releases chip select and cuts it.
#ifndef KVSIM_BLOCKS_FLASH_CONTROLLER_H
#define KVSIM_BLOCKS_FLASH_CONTROLLER_H

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "diaglib/sim/blocks/spi_flash.h"
#include "diaglib/sim/catalog/flash_interface.h"
#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/chip/modelled_clock.h"
#include "diaglib/sim/faults/flash_faults.h"

namespace kvsim {

inline constexpr uint32_t kFlashControl = 0xE81C;
inline constexpr uint32_t kFlashBitBang = 0xE81D;
inline constexpr uint32_t kFlashControl2 = 0xE822;
inline constexpr uint32_t kFlashMode = 0xE83C;
inline constexpr uint32_t kFlashExtraEnable = 0xE84C;
inline constexpr uint32_t kWaveformBufferA = 0xD300;
inline constexpr uint32_t kWaveformBufferB = 0xD340;
inline constexpr uint32_t kWaveformBufferSize = 64;
inline constexpr uint32_t kBufferFlagA = 0xD380;
inline constexpr uint32_t kBufferFlagB = 0xD384;
inline constexpr uint32_t kOldCommandFlagA = 0xD390;
inline constexpr uint32_t kOldCommandFlagB = 0xD394;
inline constexpr uint32_t kReadEngine = 0xDF00;
inline constexpr uint32_t kReadEngineSize = 10;
inline constexpr uint32_t kCommandBufferSize = 4096;
inline constexpr uint32_t kWaveformPlayed = 0x80;

class FlashController : public RegisterBlock {
 public:
  // `part` is null when no flash is fitted (the data-in line then stays low); `faults` may be
  // null; without a clock, modelled time stands still (work once started never ends). The
  // chip, clock and faults outlive the block.
  FlashController(Chip& chip, const FlashInterface& layout, const ModelledClock* clock,
                  std::unique_ptr<SpiFlash> part, FlashFaults* faults);

  bool Attach();

  void Read(Space space, uint32_t address, std::span<uint8_t> out) override;
  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;
  void PowerOn() override;

  SpiFlash* part() const { return part_.get(); }
  // Waveform bytes that are none of the four pin-state pairs, descriptors that do not parse or
  // overrun their buffer, and command flags written while the controller still runs the buffer.
  uint64_t protocol_errors() const { return protocol_errors_; }

 private:
  struct Pins {
    bool selected = false;  // chip select driven low
    bool clock = false;
    bool data = false;
  };
  // A buffer handed over: its flag reads `pending` until `done_ns`, then `done_value`.
  struct Flag {
    uint32_t value = kWaveformPlayed;
    bool pending = false;
    uint64_t done_ns = 0;
    uint32_t done_value = 0;
  };

  bool InterfaceEnabled() const;
  uint8_t Mode() const;
  bool ControllerOn(uint8_t mode) const;
  uint64_t now() const { return clock_->now_ns(); }

  // Drives the part's pins from `pins` to `next` at `at_ns`; returns the data-in line.
  bool Drive(Pins& pins, Pins next, uint64_t at_ns);
  void Release(Pins& pins, uint64_t at_ns);
  void BitBang(uint8_t value);

  Flag* FlagAt(uint32_t address);
  uint32_t FlagValue(Flag& flag);
  void FlagWritten(uint32_t address, Flag& flag);
  void PlayWaveform(Flag& flag, uint32_t buffer);
  void RunCommands(Flag& flag, uint32_t buffer, uint32_t length);
  uint64_t Transaction(std::span<const uint8_t> bytes, uint64_t at_ns);
  void StartRead();

  Chip& chip_;
  const FlashInterface& layout_;
  ModelledClock still_clock_;
  const ModelledClock* clock_;
  std::unique_ptr<SpiFlash> part_;
  FlashFaults* faults_;

  uint32_t control_ = 0;  // 0xE81C dword; byte 1 is the bit-bang register
  uint8_t control2_ = 0;
  uint32_t mode_ = 0;
  bool data_in_ = false;
  Pins bit_bang_;
  Pins waveform_;
  std::array<Flag, 4> flags_{};  // 0xD380, 0xD384, 0xD390, 0xD394
  uint64_t queue_end_ns_ = 0;    // when the last buffer handed over is done
  std::array<uint8_t, kReadEngineSize> engine_{};
  uint64_t engine_done_ns_ = 0;
  uint64_t protocol_errors_ = 0;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_FLASH_CONTROLLER_H
