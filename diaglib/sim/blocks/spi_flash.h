// One SPI NOR flash part as it behaves on its pins: chip select, a clock whose rising edge
// samples the data-in line and drives the data-out line, and the part's own state (write-enable
// latch, status register with its protection bits, busy until the modelled time of a program or
// erase has passed). Commands:
//   0x06 write enable, 0x04 write disable, 0x05 read status (bit 0 busy, bit 1 latch),
//   0x01 write status, 0x9F identification, 0x03 read, 0x02 page program, 0x20 4 KB sector
//   erase, 0xD8 64 KB block erase, 0x60 / 0xC7 chip erase (0xC7 only where the part table says
//   so), the sector erase only where the table does not refuse it; the byte-programming part also
//   0x50 enable write status and 0xAD word program with address auto-increment.
// Like the silicon: a command runs when chip select rises on a byte boundary after exactly its
// bytes; program and erase need the latch and clear it; a part that is busy ignores everything
// but the status read; program only clears bits and wraps inside its 256-byte page; erase sets
// 0xFF; while protected, program and erase do nothing.
#ifndef KVSIM_BLOCKS_SPI_FLASH_H
#define KVSIM_BLOCKS_SPI_FLASH_H

#include <array>
#include <cstdint>
#include <span>

#include "diaglib/sim/catalog/media_catalog.h"
#include "diaglib/sim/faults/flash_faults.h"

namespace kvsim {

// Modelled times of a typical part (nanoseconds).
inline constexpr uint64_t kPageProgramNs = 700'000;
inline constexpr uint64_t kSectorEraseNs = 45'000'000;
inline constexpr uint64_t kBlockEraseNs = 150'000'000;
inline constexpr uint64_t kChipEraseNsPer2Mb = 5'000'000'000;
inline constexpr uint64_t kByteProgramNs = 10'000;  // one byte or word of the byte-program part

inline constexpr uint8_t kStatusBusy = 0x01;
inline constexpr uint8_t kStatusLatch = 0x02;

class SpiFlash {
 public:
  // `array` is the part's storage (flash.bin), of part.Size() bytes; `faults` may be null.
  SpiFlash(const FlashPart& part, std::span<uint8_t> array, FlashFaults* faults);

  // Power lost and back: latch, protection and command state as the part powers up.
  void PowerOn();

  void Select(uint64_t now_ns);
  void Deselect(uint64_t now_ns);
  bool selected() const { return selected_; }
  // One rising clock edge while selected: samples `data_in` and returns the data-out line
  // (low while the part does not drive it).
  bool Clock(bool data_in, uint64_t now_ns);
  // Eight clocks, most significant bit first.
  uint8_t Exchange(uint8_t out, uint64_t now_ns);

  uint8_t Status(uint64_t now_ns) const;
  bool Busy(uint64_t now_ns) const { return now_ns < busy_until_ns_; }
  uint64_t busy_until_ns() const { return busy_until_ns_; }
  // True when the command just ended by Deselect was a program or erase the part accepted.
  bool last_was_write() const { return last_was_write_; }
  const FlashPart& part() const { return part_; }

 private:
  enum class Phase : uint8_t { kOpcode, kCommand, kIgnored };

  void Decode(uint8_t opcode, uint64_t now_ns);
  void TakeByte(uint8_t byte);
  uint8_t NextOut(uint64_t now_ns);
  void Execute(uint64_t now_ns);
  bool ExecuteWrite(uint64_t now_ns);
  void WriteStatus(uint8_t value);
  bool Protected() const;
  uint32_t Address() const;
  void ProgramPage(uint64_t now_ns);
  void ProgramBytes(uint32_t address, std::span<const uint8_t> bytes);
  void Erase(uint32_t address, uint32_t size);
  void StartWork(uint64_t now_ns, uint64_t duration_ns);

  const FlashPart& part_;
  std::span<uint8_t> array_;
  FlashFaults* faults_;

  // Kept across commands.
  uint8_t status_ = 0;  // protection bits; busy and latch are computed
  bool latch_ = false;
  bool status_write_enabled_ = false;  // 0x50 just ran
  bool word_program_ = false;          // inside a 0xAD sequence
  uint32_t word_address_ = 0;
  uint64_t busy_until_ns_ = 0;
  bool last_was_write_ = false;

  // The command under way.
  bool selected_ = false;
  Phase phase_ = Phase::kOpcode;
  uint8_t opcode_ = 0;
  int bit_ = 0;
  uint8_t in_ = 0;
  uint8_t out_ = 0;
  uint32_t bytes_ = 0;               // bytes after the opcode
  std::array<uint8_t, 5> head_{};    // the first bytes after the opcode (address, data)
  std::array<uint8_t, 256> page_{};  // page program latch, indexed by address bits 7-0
  std::array<bool, 256> loaded_{};
  uint32_t read_at_ = 0;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_SPI_FLASH_H
