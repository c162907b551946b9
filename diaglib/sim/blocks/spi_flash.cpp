/*
 * Simulates a serial flash chip from its select line and clock. After Select, the first byte goes
 * to Decode as the opcode; later bytes go to TakeByte while NextOut supplies the reply. Commands
 * that change state run only at Deselect, through Execute. Time comes from the caller: a program
 * or erase changes the array at once, and the busy period then shows in the status and makes
 * Decode refuse other commands.
 */
#include "diaglib/sim/blocks/spi_flash.h"

#include <algorithm>
#include <limits>

namespace kvsim {
namespace {

constexpr uint8_t kWriteEnable = 0x06;
constexpr uint8_t kWriteDisable = 0x04;
constexpr uint8_t kReadStatus = 0x05;
constexpr uint8_t kWriteStatus = 0x01;
constexpr uint8_t kReadId = 0x9F;
constexpr uint8_t kRead = 0x03;
constexpr uint8_t kPageProgram = 0x02;
constexpr uint8_t kSectorErase = 0x20;
constexpr uint8_t kBlockErase = 0xD8;
constexpr uint8_t kChipErase60 = 0x60;
constexpr uint8_t kChipEraseC7 = 0xC7;
constexpr uint8_t kEnableWriteStatus = 0x50;
constexpr uint8_t kWordProgram = 0xAD;

constexpr uint8_t kBlockProtectBits = 0x3C;   // BP bits of the status register
constexpr uint8_t kSectorProtectBits = 0x0C;  // global protection state of the Atmel-style part
constexpr uint8_t kWordProgramBit = 0x40;     // status: inside a 0xAD sequence
// Bit 7 and the four block-protect bits; a status write cannot set the others.
constexpr uint8_t kWritableStatusBits = 0xBC;
// Sets three of the block-protect bits, so such a part refuses programs and erases until a status
// write clears them.
constexpr uint8_t kBytePartPowerOnStatus = 0x1C;

// The sizes must stay powers of two, because page and erase addresses are rounded with a mask of
// size - 1.
constexpr uint32_t kPageSize = 256;
constexpr uint32_t kSectorSize = 4096;
constexpr uint32_t kBlockSize = 65536;

}  // namespace

// Works directly on the caller's array, which must outlive this object and must not be empty, as
// addresses are taken modulo its size.
SpiFlash::SpiFlash(const FlashPart& part, std::span<uint8_t> array, FlashFaults* faults)
    : part_(part), array_(array), faults_(faults) {
  PowerOn();
}

// Resets the volatile state only; the array keeps its contents.
void SpiFlash::PowerOn() {
  status_ = part_.Has(kFlashProtectGlobal) ? kSectorProtectBits
            : part_.Has(kFlashProtectBits) ? kBytePartPowerOnStatus
                                           : 0;
  latch_ = false;
  status_write_enabled_ = false;
  word_program_ = false;
  busy_until_ns_ = 0;
  selected_ = false;
  phase_ = Phase::kOpcode;
}

void SpiFlash::Select(uint64_t) {
  selected_ = true;
  phase_ = Phase::kOpcode;
  bit_ = 0;
  in_ = 0;
  bytes_ = 0;
  // Without this, ProgramPage would also write bytes left from an earlier command.
  loaded_.fill(false);
}

void SpiFlash::Deselect(uint64_t now_ns) {
  // A repeated deselect must not clear the result of the last write.
  if (!selected_) {
    return;
  }
  selected_ = false;
  last_was_write_ = false;
  // A command counts only if it ends on a byte boundary; deselecting in the middle of a byte drops
  // it.
  const bool complete = phase_ == Phase::kCommand && bit_ == 0;
  const bool enables_status = complete && opcode_ == kEnableWriteStatus && bytes_ == 0;
  const bool had_command = phase_ != Phase::kOpcode;
  if (complete) {
    Execute(now_ns);
  }
  // Enabling the status write holds for the very next command only.
  if (had_command) {
    // Updated after Execute, which still needs the flag left by the previous command. Selecting
    // without sending a full opcode leaves the flag as it was.
    status_write_enabled_ = enables_status;
  }
  phase_ = Phase::kOpcode;
}

bool SpiFlash::Clock(bool data_in, uint64_t now_ns) {
  if (!selected_) {
    return false;
  }
  // Fetched once per byte, before its first bit, because NextOut moves the read address on.
  if (bit_ == 0) {
    out_ = phase_ == Phase::kCommand ? NextOut(now_ns) : 0;
  }
  // The most significant bit goes first in both directions.
  const bool data_out = (out_ & (0x80 >> bit_)) != 0;
  in_ = static_cast<uint8_t>((in_ << 1) | (data_in ? 1 : 0));
  if (++bit_ == 8) {
    bit_ = 0;
    if (phase_ == Phase::kOpcode) {
      opcode_ = in_;
      Decode(in_, now_ns);
    } else if (phase_ == Phase::kCommand) {
      TakeByte(in_);
    }
    in_ = 0;
  }
  return data_out;
}

uint8_t SpiFlash::Exchange(uint8_t out, uint64_t now_ns) {
  // A transfer that starts in the middle of a byte, or while deselected, takes the bit-by-bit path
  // below.
  if (selected_ && bit_ == 0) {
    // On a byte boundary the eight clocks come to this: the part shifts out the byte it has
    // ready and takes the whole byte in.
    const uint8_t sent = phase_ == Phase::kCommand ? NextOut(now_ns) : 0;
    out_ = sent;
    if (phase_ == Phase::kOpcode) {
      opcode_ = out;
      Decode(out, now_ns);
    } else if (phase_ == Phase::kCommand) {
      TakeByte(out);
    }
    in_ = 0;
    return sent;
  }
  uint8_t in = 0;
  for (int i = 7; i >= 0; --i) {
    in = static_cast<uint8_t>((in << 1) | (Clock(((out >> i) & 1) != 0, now_ns) ? 1 : 0));
  }
  return in;
}

// Latch, busy and word-program bits are worked out on each call, so a long status read sees the
// work finish.
uint8_t SpiFlash::Status(uint64_t now_ns) const {
  uint8_t status = status_;
  if (latch_) {
    status |= kStatusLatch;
  }
  if (Busy(now_ns)) {
    status |= kStatusBusy;
  }
  if (word_program_) {
    status |= kWordProgramBit;
  }
  return status;
}

void SpiFlash::Decode(uint8_t opcode, uint64_t now_ns) {
  // Each early return below leaves the command ignored: its bytes are not taken and Deselect does
  // not execute it.
  phase_ = Phase::kIgnored;
  if (Busy(now_ns) && opcode != kReadStatus) {
    return;
  }
  // Inside a word-program sequence the part takes only the next word, its end and the status.
  if (word_program_ && opcode != kWordProgram && opcode != kWriteDisable && opcode != kReadStatus) {
    return;
  }
  const bool byte_part = part_.Has(kFlashByteProgram);
  switch (opcode) {
    case kSectorErase:
      if (part_.Has(kFlashNoSectorErase)) {
        return;
      }
      break;
    case kChipErase60:
      if (part_.Has(kFlashNoChipErase60)) {
        return;
      }
      break;
    case kEnableWriteStatus:
    case kWordProgram:
      if (!byte_part) {
        return;
      }
      break;
    case kWriteEnable:
    case kWriteDisable:
    case kReadStatus:
    case kWriteStatus:
    case kReadId:
    case kRead:
    case kPageProgram:
    case kBlockErase:
    case kChipEraseC7:
      break;
    default:
      return;
  }
  phase_ = Phase::kCommand;
}

void SpiFlash::TakeByte(uint8_t byte) {
  // Bytes beyond the buffer are not stored but still counted, because Execute checks the exact
  // length.
  if (bytes_ < head_.size()) {
    head_[bytes_] = byte;
  }
  // With a low address byte of 0xFE, the first three data bytes land at 0xFE, 0xFF and 0x00.
  // Beyond 256 bytes, later data replaces the earliest.
  if (opcode_ == kPageProgram && bytes_ >= 3) {
    // The page latch wraps: byte k lands at address bits 7-0 plus k, modulo the page.
    const uint8_t at = static_cast<uint8_t>(head_[2] + (bytes_ - 3));
    page_[at] = byte;
    loaded_[at] = true;
  }
  ++bytes_;
  // The count already includes the third address byte, so the address is complete before the next
  // call of NextOut returns data.
  if (opcode_ == kRead && bytes_ == 3) {
    read_at_ = Address();
  }
}

uint8_t SpiFlash::NextOut(uint64_t now_ns) {
  switch (opcode_) {
    case kReadStatus:
      return Status(now_ns);
    case kReadId: {
      const uint8_t id[] = {part_.manufacturer, part_.memory_type, part_.capacity};
      return bytes_ < 3 ? id[bytes_] : 0;
    }
    case kRead: {
      if (bytes_ < 3) {
        return 0;
      }
      const uint8_t value = array_[read_at_];
      // A read that runs past the end continues at address 0.
      read_at_ = static_cast<uint32_t>((read_at_ + 1) % array_.size());
      return value;
    }
    default:
      return 0;
  }
}

void SpiFlash::Execute(uint64_t now_ns) {
  switch (opcode_) {
    case kWriteEnable:
      // An opcode followed by extra bytes does not set the latch, but a latch already set stays.
      latch_ = latch_ || bytes_ == 0;
      return;
    case kWriteDisable:
      if (bytes_ == 0) {
        latch_ = false;
        word_program_ = false;
      }
      return;
    case kWriteStatus:
      // Takes exactly one data byte, allowed by either the write latch or the 0x50 command just
      // before.
      if (bytes_ == 1 && (latch_ || status_write_enabled_)) {
        WriteStatus(head_[0]);
        latch_ = false;
      }
      return;
    case kPageProgram:
    case kSectorErase:
    case kBlockErase:
    case kChipErase60:
    case kChipEraseC7:
    case kWordProgram:
      last_was_write_ = ExecuteWrite(now_ns);
      return;
    default:
      return;
  }
}

// A program or erase: true when the part took it (right length, latch set), even if its
// protection then kept the array unchanged.
bool SpiFlash::ExecuteWrite(uint64_t now_ns) {
  if (!latch_) {
    return false;
  }
  switch (opcode_) {
    case kPageProgram:
      // Three address bytes and at least one data byte.
      if (bytes_ < 4) {
        return false;
      }
      // The latch is used up even when protection then blocks the change.
      latch_ = false;
      if (!Protected()) {
        ProgramPage(now_ns);
      }
      return true;
    case kSectorErase:
    case kBlockErase: {
      if (bytes_ != 3) {
        return false;
      }
      latch_ = false;
      const bool sector = opcode_ == kSectorErase;
      if (!Protected()) {
        Erase(Address(), sector ? kSectorSize : kBlockSize);
        StartWork(now_ns, sector ? kSectorEraseNs : kBlockEraseNs);
      }
      return true;
    }
    case kChipErase60:
    case kChipEraseC7:
      if (bytes_ != 0) {
        return false;
      }
      latch_ = false;
      if (!Protected()) {
        Erase(0, static_cast<uint32_t>(array_.size()));
        // Scales with size: 512 KB takes a quarter of the 2 MB time. Multiplying first keeps the
        // integer division from giving 0 for small parts.
        StartWork(now_ns, kChipEraseNsPer2Mb * array_.size() / (2u << 20));
      }
      return true;
    case kWordProgram: {
      // The first command carries the address and a word; the next ones a word each.
      const bool first = !word_program_;
      // Three address bytes and a word make 5; later commands carry only 2. The latch is left set
      // on purpose, as each following word needs it, and write disable ends the sequence.
      if (bytes_ != (first ? 5u : 2u) || (first && Protected())) {
        return false;
      }
      if (first) {
        // Words start at even addresses, so 0x1235 becomes 0x1234.
        word_address_ = Address() & ~1u;
        word_program_ = true;
      }
      const uint8_t* word = first ? &head_[3] : &head_[0];
      ProgramBytes(word_address_, std::span(word, 2));
      word_address_ = static_cast<uint32_t>((word_address_ + 2) % array_.size());
      StartWork(now_ns, kByteProgramNs);
      return true;
    }
    default:
      return false;
  }
}

void SpiFlash::ProgramPage(uint64_t now_ns) {
  if (part_.Has(kFlashByteProgram)) {
    // This part takes one byte per program command, whatever follows it.
    ProgramBytes(Address(), std::span(&head_[3], 1));
    StartWork(now_ns, kByteProgramNs);
    return;
  }
  const uint32_t page = Address() & ~(kPageSize - 1);
  if (faults_ == nullptr || !faults_->ProgramFails(page / kPageSize)) {
    for (uint32_t i = 0; i < kPageSize; ++i) {
      if (loaded_[i]) {
        // Programming can only clear bits: 0xF0 programmed with 0x3C becomes 0x30. Setting them
        // again takes an erase.
        array_[page + i] &= page_[i];
      }
    }
  }
  // A failed program still takes its time, so only reading the data back shows it.
  StartWork(now_ns, kPageProgramNs);
}

void SpiFlash::ProgramBytes(uint32_t address, std::span<const uint8_t> bytes) {
  if (faults_ != nullptr && faults_->ProgramFails(address / kPageSize)) {
    return;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    array_[(address + i) % array_.size()] &= bytes[i];
  }
}

void SpiFlash::Erase(uint32_t address, uint32_t size) {
  // Rounds down to the start of the unit: a sector erase at 0x12345 starts at 0x12000. The fill
  // below stops at the end of the array if the unit is larger.
  const uint32_t base = address & ~(size - 1);
  std::fill_n(array_.begin() + base, std::min<size_t>(size, array_.size() - base), uint8_t{0xFF});
}

void SpiFlash::StartWork(uint64_t now_ns, uint64_t duration_ns) {
  const bool stuck = faults_ != nullptr && faults_->NeverFinishes();
  // The largest time value keeps the part busy until PowerOn resets it.
  busy_until_ns_ = stuck ? std::numeric_limits<uint64_t>::max() : now_ns + duration_ns;
}

void SpiFlash::WriteStatus(uint8_t value) {
  const uint8_t before = status_;
  if (part_.Has(kFlashProtectGlobal)) {
    // Global unprotect with all protection bits 0, global protect with all of them 1.
    const uint8_t bits = value & kBlockProtectBits;
    uint8_t state = status_ & kSectorProtectBits;
    // A mixed pattern such as 0x0C changes no protection; only 0x00 and 0x3C in these bits do.
    if (bits == 0) {
      state = 0;
    } else if (bits == kBlockProtectBits) {
      state = kSectorProtectBits;
    }
    status_ = static_cast<uint8_t>((value & 0x80) | state);
  } else {
    status_ = value & kWritableStatusBits;
  }
  if (faults_ != nullptr && faults_->KeepsProtection()) {
    // Adds the old bits back, so under this fault protection can grow but not shrink.
    status_ |= before & (kBlockProtectBits | kSectorProtectBits);
  }
}

bool SpiFlash::Protected() const {
  const uint8_t bits = part_.Has(kFlashProtectGlobal) ? kSectorProtectBits : kBlockProtectBits;
  // One set bit protects the whole array, whatever the address.
  return (status_ & bits) != 0;
}

uint32_t SpiFlash::Address() const {
  const uint32_t address = (uint32_t{head_[0]} << 16) | (uint32_t{head_[1]} << 8) | head_[2];
  // A part smaller than the 24-bit space ignores the address bits above its size.
  return static_cast<uint32_t>(address % array_.size());
}

}  // namespace kvsim
