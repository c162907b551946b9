// Test helper: drives an emulated adapter's flash interface through the library's register
// requests the way the tool does (written out here from the tool's side, not taken from the
// emulator): interface enable, bit-bang SPI, waveform buffers, hardware command descriptors and
// the read engine.
#ifndef KVSIM_TESTING_FLASH_DRIVER_H
#define KVSIM_TESTING_FLASH_DRIVER_H

#include <cstdint>
#include <vector>

#include "diaglib/sim/testing/test_station.h"

namespace kvsim::testing {

// Drives a flash chip through register reads and writes, with the addresses that differ between
// chips taken from a FlashChipFacts constant. Once Enable has run, commands go out in one of three
// ways: pin by pin with BitBang, as prepared pin waveforms with PlayWaveform, or as descriptors
// with HandOver, whose end WaitCommandFlag polls for. EngineRead fetches data by a separate set of
// registers. The driver keeps two pieces of state between calls: the outcome of recent writes and
// which waveform buffer comes next.
struct FlashChipFacts {
  bool extra_enable;
  uint16_t command_flag_a;  // 0xD380 or 0xD390; flag B 4 bytes above
  uint16_t command_buffer_a;
  uint16_t command_buffer_b;
  uint8_t command_mode;  // 2 or 3
  uint16_t read_base;    // USB
  uint16_t read_index;
};

inline constexpr FlashChipFacts kGigabitGen1{false, 0xD390, 0x6000, 0x7000, 2, 0xC000, 0xFE};
inline constexpr FlashChipFacts kGigabitGen2{false, 0xD390, 0x6000, 0x7000, 3, 0xC000, 0xFE};
inline constexpr FlashChipFacts kGigabitGen3{true, 0xD380, 0x6000, 0x7000, 3, 0xC000, 0xFE};
inline constexpr FlashChipFacts kFastEthernet{false, 0xD390, 0x6000, 0x7000, 2, 0xC800, 0};
inline constexpr FlashChipFacts k2500{true, 0xD380, 0x2000, 0x3000, 3, 0xC000, 0xFE};
inline constexpr FlashChipFacts kDash{false, 0xD390, 0x0000, 0x0000, 2, 0x0000, 0};

// Mirrors the bit order of a byte: 0x06 becomes 0x60.
inline uint8_t Reverse(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    r = static_cast<uint8_t>((r << 1) | ((b >> i) & 1));
  }
  return r;
}

class FlashDriver {
 public:
  FlashDriver(KvlDeviceEntry& device, const FlashChipFacts& facts) : d_(device), f_(facts) {}

  // --- Interface control, as the tool enables it (mode 1: waveform buffers).
  void Enable(bool controller, uint8_t mode = 0) {
    if (f_.extra_enable) {
      Or8(0xE84C, 0x10);
    }
    Or8(0xE81C, 0xC0);
    if (controller) {
      // The mode sits in bits 16-17, cleared first so that an earlier mode doesn't mix in; mode 1
      // sets 0x10000. Values above 3 would spill into the neighbouring bits.
      const uint32_t v = ReadLe(d_, KVL_SPACE_PLA, 0xE83C, 4) & ~0x30000u;
      WriteLe(d_, KVL_SPACE_PLA, 0xE83C, 4, v | (uint32_t{mode} << 16));
    }
    Or8(0xE822, 0x08);
    if (controller) {
      WriteLe(d_, KVL_SPACE_PLA, 0xE81C, 4, ReadLe(d_, KVL_SPACE_PLA, 0xE81C, 4) | 0x8000);
    }
  }
  // Takes the steps of Enable back in reverse order, so the controller bit set last is cleared
  // first. Pass the same `controller` as to Enable, or the controller bit and the mode stay set.
  void Disable(bool controller) {
    if (controller) {
      WriteLe(d_, KVL_SPACE_PLA, 0xE81C, 4, ReadLe(d_, KVL_SPACE_PLA, 0xE81C, 4) & ~0x8000u);
    }
    WriteLe(d_, KVL_SPACE_PLA, 0xE822, 1, ReadLe(d_, KVL_SPACE_PLA, 0xE822, 1) & ~0x08u);
    if (controller) {
      WriteLe(d_, KVL_SPACE_PLA, 0xE83C, 4, ReadLe(d_, KVL_SPACE_PLA, 0xE83C, 4) & ~0x30000u);
    }
    WriteLe(d_, KVL_SPACE_PLA, 0xE81C, 1, ReadLe(d_, KVL_SPACE_PLA, 0xE81C, 1) & ~0xC0u);
  }
  void ClearCommandFlags() {
    WriteLe(d_, KVL_SPACE_PLA, f_.command_flag_a, 4, 0);
    WriteLe(d_, KVL_SPACE_PLA, f_.command_flag_a + 4, 4, 0);
  }

  // --- Bit-bang SPI: one transaction, chip select asserted for the bytes and then released.
  std::vector<uint8_t> BitBang(const std::vector<uint8_t>& out, size_t receive) {
    last_write_ok_ = true;
    // In the pin values 0x80 selects the chip with the clock low, 0x20 raises the clock, 0x10 is
    // the outgoing bit and 0x40 releases chip select. Data is set up before the clock rises: a 1
    // goes out as 0x90 then 0xB0, a 0 as 0x80 then 0xA0.
    Pin(0x80);
    for (uint8_t byte : out) {
      for (int i = 7; i >= 0; --i) {
        const uint8_t bit = static_cast<uint8_t>(((byte >> i) & 1) << 4);
        Pin(0x80 | bit);
        Pin(0xA0 | bit);
      }
    }
    std::vector<uint8_t> in;
    for (size_t n = 0; n < receive; ++n) {
      uint8_t byte = 0;
      for (int i = 0; i < 8; ++i) {
        Pin(0x80);
        Pin(0xA0);
        // Samples bit 3 after the clock has risen, most significant bit first.
        byte =
            static_cast<uint8_t>((byte << 1) | ((ReadLe(d_, KVL_SPACE_PLA, 0xE81D, 1) >> 3) & 1));
      }
      in.push_back(byte);
    }
    Pin(0xC0);
    return in;
  }
  uint8_t ReadStatus() { return BitBang({0x05}, 1).at(0); }
  std::vector<uint8_t> ReadId() {
    Enable(false);
    // Releases chip select first, so that the select in BitBang is a real edge and starts a new
    // command.
    Pin(0xC0);
    std::vector<uint8_t> id = BitBang({0x9F}, 3);
    Disable(false);
    return id;
  }
  // Status polls until bit 0 clears: how many, or -1 past `bound`.
  int WaitIdle(int bound = 100000) {
    for (int polls = 1; polls <= bound; ++polls) {
      if ((ReadStatus() & 1) == 0) {
        return polls;
      }
    }
    return -1;
  }

  // --- Waveform buffers.
  static std::vector<uint8_t> Waveform(const std::vector<std::vector<uint8_t>>& transactions) {
    // Each waveform byte plays one step: 0x00 opens a transaction, 0x62 and 0x40 are a 1 and a 0,
    // and 0x88 closes it. A transaction of n bytes takes 8n + 2 steps, so {0x06} becomes 10.
    std::vector<uint8_t> w;
    for (const auto& t : transactions) {
      w.push_back(0x00);
      for (uint8_t byte : t) {
        for (int i = 7; i >= 0; --i) {
          w.push_back((byte >> i) & 1 ? 0x62 : 0x40);
        }
      }
      w.push_back(0x88);
    }
    return w;
  }
  // Hands `waveform` over in 64-byte buffers, padded with 0x88, alternating from buffer A and
  // waiting for each flag to read 0x80 first. False when a flag never frees or a transfer fails.
  bool PlayWaveform(const std::vector<uint8_t>& waveform) {
    last_write_ok_ = true;
    for (size_t at = 0; at < waveform.size(); at += 64) {
      // next_b_ outlives the call, so a second waveform goes on with the buffer after the last one
      // used. 100 bytes fill one buffer and put 36 plus 28 of padding in the other.
      const uint16_t flag = next_b_ ? 0xD384 : 0xD380;
      const uint16_t buffer = next_b_ ? 0xD340 : 0xD300;
      if (!WaitFlag(flag, 0x80)) {
        return false;
      }
      KvlRegRequest r = Request(buffer, 64, KVL_SPACE_PLA, 0xFF);
      for (size_t i = 0; i < 64; ++i) {
        r.Data[i] = at + i < waveform.size() ? waveform[at + i] : 0x88;
      }
      if (API_DirectWriteRegister(&d_, &r) == 0) {
        return false;
      }
      // Writing 0 hands the buffer over, so it must follow the data.
      last_write_ok_ = WriteLe(d_, KVL_SPACE_PLA, flag, 4, 0) && last_write_ok_;
      next_b_ = !next_b_;
    }
    return WaitFlag(0xD380, 0x80) && WaitFlag(0xD384, 0x80);
  }

  // --- Hardware command descriptors (bytes before the bit reversal).
  static std::vector<uint8_t> EraseDescriptor(uint8_t opcode, uint32_t address) {
    // Two records, each a count and that many bytes: a write enable (0x06), then the opcode with
    // its address, high byte first. The second ends at offset 7, so one zero aligns the next
    // record to offset 8, where a zero pair ends the list.
    return {0x01,
            0x06,
            0x04,
            opcode,
            static_cast<uint8_t>(address >> 16),
            static_cast<uint8_t>(address >> 8),
            static_cast<uint8_t>(address),
            0,
            0,
            0,
            0,
            0};
  }
  static std::vector<uint8_t> ChipEraseDescriptor(uint8_t opcode) {
    return {0x01, 0x06, 0x01, opcode, 0, 0, 0, 0};
  }
  static std::vector<uint8_t> ProgramDescriptor(uint32_t address,
                                                const std::vector<uint8_t>& data) {
    // For opcode 0x02 the count byte holds the data size less one, so 1 to 256 data bytes fit and
    // 256 is stored as 0xFF.
    std::vector<uint8_t> d{0x01,
                           0x06,
                           static_cast<uint8_t>(data.size() - 1),
                           0x02,
                           static_cast<uint8_t>(address >> 16),
                           static_cast<uint8_t>(address >> 8),
                           static_cast<uint8_t>(address)};
    for (uint8_t byte : data) {
      d.push_back(byte);
    }
    // The seven bytes before the data make the total odd for even data sizes; the filler keeps the
    // record's end on an even offset.
    if (data.size() % 2 == 0) {
      d.push_back(0xFF);
    }
    return d;
  }
  // Writes the descriptor, bit-reversed but for the count bytes, and hands over `length` bytes.
  bool HandOver(const std::vector<uint8_t>& descriptor, bool buffer_b, size_t length = 0) {
    std::vector<uint8_t> bytes = descriptor;
    for (size_t p = 0; p + 1 < bytes.size();) {
      const uint8_t count = bytes[p];
      if (count == 0 && bytes[p + 1] == 0) {
        break;
      }
      // A program record spans the opcode, three address bytes and count + 1 data bytes; other
      // records span just their count. Count 3 with opcode 0x02 therefore covers 8 bytes.
      const size_t size = bytes[p + 1] == 0x02 ? 4u + count + 1u : count;
      for (size_t i = 1; i <= size && p + i < bytes.size(); ++i) {
        bytes[p + i] = Reverse(bytes[p + i]);
      }
      p += 1 + size;
      // Records start at even offsets, so an odd end skips the filler byte, which stays
      // unreversed.
      p += p & 1;
    }
    // Zero means the whole descriptor. A larger length pads with zeros, while a smaller one still
    // writes all the bytes but announces fewer.
    length = length == 0 ? bytes.size() : length;
    bytes.resize(std::max(length, bytes.size()), 0);
    const uint16_t buffer = buffer_b ? f_.command_buffer_b : f_.command_buffer_a;
    // Bytes past 4096 land at buffer + 0x1000, which is buffer B when buffer A is at 0x6000.
    for (size_t at = 0; at < bytes.size(); at += 4096) {
      const size_t n = std::min<size_t>(4096, bytes.size() - at);
      KvlRegRequest r = Request(static_cast<uint16_t>(buffer + at), static_cast<uint16_t>(n),
                                KVL_SPACE_PLA, 0xFF);
      std::copy_n(bytes.begin() + static_cast<long>(at), n, r.Data);
      if (API_DirectWriteRegister(&d_, &r) == 0) {
        return false;
      }
    }
    // The flag takes the byte count and goes last, after the data is in place. The return value
    // covers only the buffer transfers; last_write_ok() tells whether this write succeeded.
    last_write_ok_ =
        WriteLe(d_, KVL_SPACE_PLA, CommandFlagAddress(buffer_b), 4, static_cast<uint32_t>(length));
    return true;
  }
  uint32_t CommandFlag(bool buffer_b) {
    return ReadLe(d_, KVL_SPACE_PLA, CommandFlagAddress(buffer_b), 4);
  }
  // Returns the number of polls until the flag reads 0, counting from 1, or -1 once `bound` polls
  // are spent.
  int WaitCommandFlag(bool buffer_b, int bound = 1000000) {
    for (int polls = 1; polls <= bound; ++polls) {
      if (CommandFlag(buffer_b) == 0) {
        return polls;
      }
    }
    return -1;
  }

  // --- Read engine: `length` bytes (a multiple of 4, at most 512) from `address`.
  std::vector<uint8_t> EngineRead(uint32_t address, uint16_t length) {
    WriteLe(d_, KVL_SPACE_PLA, 0xDF00, 1, 0);
    // The engine takes the number of dwords less one: 512 bytes give 127, 4 bytes give 0.
    WriteLe(d_, KVL_SPACE_PLA, 0xDF01, 1, static_cast<uint32_t>((length - 1) >> 2));
    const uint32_t dest = ReadLe(d_, KVL_SPACE_PLA, 0xDF02, 4);
    WriteLe(d_, KVL_SPACE_PLA, 0xDF02, 4, (dest & ~0x3FFu) | f_.read_index);
    WriteLe(d_, KVL_SPACE_PLA, 0xDF04, 4, address);
    // This start bit is the top bit of the dword at 0xDF04, so it must be set after the address
    // write, which would overwrite it. It reads 0 again when the engine is done.
    WriteLe(d_, KVL_SPACE_PLA, 0xDF06, 4, ReadLe(d_, KVL_SPACE_PLA, 0xDF06, 4) | 0x8000);
    for (int polls = 1; (ReadLe(d_, KVL_SPACE_PLA, 0xDF06, 4) & 0x8000) != 0; ++polls) {
      if (polls == 1000000) {
        return {};
      }
    }
    // The index counts dwords from read_base: 0xC000 with index 0xFE reads at 0xC3F8.
    return ReadRaw(d_, KVL_SPACE_USB, static_cast<uint16_t>(f_.read_base + 4 * f_.read_index),
                   length);
  }

  // After BitBang this reflects the final pin write, since Pin replaces it each time; PlayWaveform
  // combines its flag writes instead. EngineRead leaves it alone.
  bool last_write_ok() const { return last_write_ok_; }

 private:
  void Pin(uint8_t value) { last_write_ok_ = WriteLe(d_, KVL_SPACE_PLA, 0xE81D, 1, value); }
  void Or8(uint16_t address, uint8_t bits) {
    WriteLe(d_, KVL_SPACE_PLA, address, 1, ReadLe(d_, KVL_SPACE_PLA, address, 1) | bits);
  }
  uint16_t CommandFlagAddress(bool buffer_b) const {
    return static_cast<uint16_t>(f_.command_flag_a + (buffer_b ? 4 : 0));
  }
  bool WaitFlag(uint16_t flag, uint32_t value) {
    for (int polls = 0; polls < 1000000; ++polls) {
      if (ReadLe(d_, KVL_SPACE_PLA, flag, 4) == value) {
        return true;
      }
    }
    return false;
  }

  // Held by reference, so the device entry must outlive the driver; the chip facts are copied.
  KvlDeviceEntry& d_;
  FlashChipFacts f_;
  bool last_write_ok_ = true;
  bool next_b_ = false;
};

}  // namespace kvsim::testing

#endif  // KVSIM_TESTING_FLASH_DRIVER_H
