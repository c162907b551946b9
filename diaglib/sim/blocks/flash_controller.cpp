#include "diaglib/sim/blocks/flash_controller.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "diaglib/sim/chip/register_bytes.h"
#include "diaglib/sim/chip/register_space.h"

namespace kvsim {
namespace {

constexpr uint8_t kEnableBits = 0xC0;      // 0xE81C
constexpr uint8_t kEnable2Bit = 0x08;      // 0xE822
constexpr uint8_t kExtraEnableBit = 0x10;  // 0xE84C
constexpr uint32_t kControllerBit = 0x8000;
constexpr uint8_t kWaveformMode = 1;

constexpr uint8_t kDrive = 0x80;
constexpr uint8_t kReleased = 0x40;
constexpr uint8_t kClock = 0x20;
constexpr uint8_t kDataOut = 0x10;
constexpr uint8_t kDataIn = 0x08;

constexpr uint8_t kPinReleased = 0x8;
constexpr uint8_t kPinClock = 0x4;
constexpr uint8_t kPinData = 0x2;

constexpr uint8_t kEngineStart = 0x80;  // in byte 7 of the read engine (bit 15 at 0xDF06)
constexpr uint32_t kReadBufferWords = 1024;

// Modelled speed of the controller's own SPI clock (20 MHz): one byte, one waveform pin state.
constexpr uint64_t kSpiByteNs = 400;
constexpr uint64_t kPinStateNs = 50;

constexpr uint8_t kOpPageProgram = 0x02;

uint8_t Reversed(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    r = static_cast<uint8_t>((r << 1) | ((b >> i) & 1));
  }
  return r;
}

bool IsWaveformByte(uint8_t b) {
  return b == 0x00 || b == 0x88 || b == 0x40 || b == 0x62;
}

}  // namespace

FlashController::FlashController(Chip& chip, const FlashInterface& layout,
                                 const ModelledClock* clock, std::unique_ptr<SpiFlash> part,
                                 FlashFaults* faults)
    : chip_(chip),
      layout_(layout),
      clock_(clock != nullptr ? clock : &still_clock_),
      part_(std::move(part)),
      faults_(faults) {
  PowerOn();
}

bool FlashController::Attach() {
  return chip_.Map(Space::kPla, kFlashControl, kFlashControl + 3, this) &&
         chip_.Map(Space::kPla, kFlashControl2, kFlashControl2, this) &&
         chip_.Map(Space::kPla, kFlashMode, kFlashMode + 3, this) &&
         chip_.Map(Space::kPla, kBufferFlagA, kBufferFlagB + 3, this) &&
         chip_.Map(Space::kPla, kOldCommandFlagA, kOldCommandFlagB + 3, this) &&
         chip_.Map(Space::kPla, kReadEngine, kReadEngine + kReadEngineSize - 1, this);
}

void FlashController::PowerOn() {
  Release(bit_bang_, now());
  Release(waveform_, now());
  control_ = 0;
  control2_ = 0;
  mode_ = 0;
  data_in_ = false;
  // The waveform flags come up "played out", which the command buffers sharing them (generation
  // 3 and 4) read as busy until the tool's set-up marks them free; the flags of the older
  // command buffers come up free.
  flags_.fill(Flag{});
  flags_[2].value = 0;
  flags_[3].value = 0;
  queue_end_ns_ = 0;
  engine_.fill(0);
  engine_done_ns_ = 0;
}

bool FlashController::InterfaceEnabled() const {
  if ((control_ & kEnableBits) != kEnableBits || (control2_ & kEnable2Bit) == 0) {
    return false;
  }
  // The extra enable shares its register with power management, which owns it.
  uint8_t extra = 0;
  return !layout_.extra_enable ||
         (chip_.Peek(Space::kPla, kFlashExtraEnable, std::span(&extra, 1)) &&
          (extra & kExtraEnableBit) != 0);
}

uint8_t FlashController::Mode() const {
  return static_cast<uint8_t>((mode_ >> 16) & 3);
}

bool FlashController::ControllerOn(uint8_t mode) const {
  return InterfaceEnabled() && Mode() == mode && (control_ & kControllerBit) != 0;
}

void FlashController::Read(Space, uint32_t address, std::span<uint8_t> out) {
  uint32_t control = control_ & ~(uint32_t{kDataIn} << 8);
  if (data_in_) {
    control |= uint32_t{kDataIn} << 8;
  }
  CopyOut(control, kFlashControl, 4, address, out);
  CopyOut(control2_, kFlashControl2, 1, address, out);
  CopyOut(mode_, kFlashMode, 4, address, out);
  const uint32_t flag_addresses[] = {kBufferFlagA, kBufferFlagB, kOldCommandFlagA,
                                     kOldCommandFlagB};
  for (size_t i = 0; i < flags_.size(); ++i) {
    if (Overlaps(address, out.size(), flag_addresses[i], 4)) {
      CopyOut(FlagValue(flags_[i]), flag_addresses[i], 4, address, out);
    }
  }
  if (Overlaps(address, out.size(), kReadEngine, kReadEngineSize)) {
    if (now() >= engine_done_ns_) {
      engine_[7] &= static_cast<uint8_t>(~kEngineStart);
    }
    for (uint32_t i = 0; i < kReadEngineSize; ++i) {
      CopyOut(engine_[i], kReadEngine + i, 1, address, out);
    }
  }
}

void FlashController::Write(Space, uint32_t address, std::span<const uint8_t> data) {
  if (Overlaps(address, data.size(), kFlashControl, 4)) {
    control_ = static_cast<uint32_t>(MergeIn(control_, kFlashControl, 4, address, data));
  }
  control2_ = static_cast<uint8_t>(MergeIn(control2_, kFlashControl2, 1, address, data));
  mode_ = static_cast<uint32_t>(MergeIn(mode_, kFlashMode, 4, address, data));
  if (!InterfaceEnabled()) {
    Release(bit_bang_, now());
    Release(waveform_, now());
  }
  if (Covers(address, data.size(), kFlashBitBang)) {
    BitBang(data[kFlashBitBang - address]);
  }
  const uint32_t flag_addresses[] = {kBufferFlagA, kBufferFlagB, kOldCommandFlagA,
                                     kOldCommandFlagB};
  for (size_t i = 0; i < flags_.size(); ++i) {
    if (Overlaps(address, data.size(), flag_addresses[i], 4)) {
      Flag& flag = flags_[i];
      FlagValue(flag);  // settles a run that has finished
      if (flag.pending && flag.done_value == 0) {
        // A command buffer handed over again, or freed, while the controller still runs it.
        ++protocol_errors_;
      }
      flag.value = static_cast<uint32_t>(MergeIn(flag.value, flag_addresses[i], 4, address, data));
      flag.pending = false;
      FlagWritten(flag_addresses[i], flag);
    }
  }
  if (Overlaps(address, data.size(), kReadEngine, kReadEngineSize)) {
    if (now() >= engine_done_ns_) {
      engine_[7] &= static_cast<uint8_t>(~kEngineStart);
    }
    const bool was_busy = (engine_[7] & kEngineStart) != 0;
    for (uint32_t i = 0; i < kReadEngineSize; ++i) {
      engine_[i] = static_cast<uint8_t>(MergeIn(engine_[i], kReadEngine + i, 1, address, data));
    }
    if (!was_busy && (engine_[7] & kEngineStart) != 0) {
      StartRead();
    }
  }
}

bool FlashController::Drive(Pins& pins, Pins next, uint64_t at_ns) {
  bool data_in = false;
  if (part_ != nullptr) {
    const bool connected = InterfaceEnabled();
    if (connected && next.selected && !pins.selected) {
      part_->Select(at_ns);
    }
    if (connected && next.selected && next.clock && !pins.clock) {
      data_in = part_->Clock(next.data, at_ns);
    }
    // Released, or no longer driven at all: the part's chip select goes high either way.
    if (!next.selected && pins.selected && part_->selected()) {
      part_->Deselect(at_ns);
      // The transfer that ended a program or erase may lose its status on the way back.
      if (part_->last_was_write() && faults_ != nullptr) {
        faults_->LosesStatus();
      }
    }
  }
  pins = next;
  return data_in;
}

void FlashController::Release(Pins& pins, uint64_t at_ns) {
  Drive(pins, Pins{}, at_ns);
}

void FlashController::BitBang(uint8_t value) {
  const bool drive = (value & kDrive) != 0;
  const Pins next{drive && (value & kReleased) == 0, drive && (value & kClock) != 0,
                  (value & kDataOut) != 0};
  const bool rising = next.selected && next.clock && !bit_bang_.clock;
  const bool data_in = Drive(bit_bang_, next, now());
  if (rising) {
    data_in_ = data_in;
  }
}

uint32_t FlashController::FlagValue(Flag& flag) {
  if (flag.pending && now() >= flag.done_ns) {
    flag.pending = false;
    flag.value = flag.done_value;
  }
  return flag.value;
}

void FlashController::FlagWritten(uint32_t address, Flag& flag) {
  const bool buffer_b = address == kBufferFlagB || address == kOldCommandFlagB;
  const bool waveform_flag = address == kBufferFlagA || address == kBufferFlagB;
  if (waveform_flag && ControllerOn(kWaveformMode)) {
    if (flag.value == 0) {
      PlayWaveform(flag, buffer_b ? kWaveformBufferB : kWaveformBufferA);
    }
    return;
  }
  const bool command_flag = (address & ~4u) == CommandFlagA(layout_);
  if (command_flag && ControllerOn(CommandMode(layout_)) && flag.value != 0) {
    RunCommands(flag, buffer_b ? layout_.command_buffer_b : layout_.command_buffer_a, flag.value);
  }
}

void FlashController::PlayWaveform(Flag& flag, uint32_t buffer) {
  std::array<uint8_t, kWaveformBufferSize> bytes{};
  chip_.Peek(Space::kPla, buffer, bytes);
  uint64_t t = std::max(now(), queue_end_ns_);
  for (uint8_t b : bytes) {
    if (!IsWaveformByte(b)) {
      ++protocol_errors_;
    }
    for (uint8_t nibble : {static_cast<uint8_t>(b & 0x0F), static_cast<uint8_t>(b >> 4)}) {
      const Pins next{(nibble & kPinReleased) == 0, (nibble & kPinClock) != 0,
                      (nibble & kPinData) != 0};
      Drive(waveform_, next, t);
      t += kPinStateNs;
    }
  }
  flag.pending = true;
  flag.done_ns = t;
  flag.done_value = kWaveformPlayed;
  queue_end_ns_ = t;
}

// A descriptor is a run of groups, each starting at an even offset: a count byte, then the
// command bytes bit-reversed. A page program (opcode 0x02) carries its address and count + 1
// data bytes; any other command is `count` bytes long, opcode included. Zero padding ends it.
// Each group is one SPI transaction; the controller polls the part idle before each one and
// after the last.
void FlashController::RunCommands(Flag& flag, uint32_t buffer, uint32_t length) {
  if (length > kCommandBufferSize) {
    ++protocol_errors_;
    length = kCommandBufferSize;
  }
  std::vector<uint8_t> bytes(length);
  chip_.Peek(Space::kPla, buffer, bytes);
  constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
  uint64_t t = std::max(now(), queue_end_ns_);
  size_t p = 0;
  while (p + 1 < length && t != kNever) {
    const uint8_t count = bytes[p];
    const uint8_t opcode = Reversed(bytes[p + 1]);
    const size_t size = opcode == kOpPageProgram ? 4u + count + 1u : count;
    if (size == 0) {
      break;
    }
    if (p + 1 + size > length) {
      ++protocol_errors_;
      break;
    }
    std::vector<uint8_t> group(size);
    for (size_t i = 0; i < size; ++i) {
      group[i] = Reversed(bytes[p + 1 + i]);
    }
    if (part_ != nullptr) {
      t = std::max(t, part_->busy_until_ns());
    }
    if (t != kNever) {
      t = Transaction(group, t);
    }
    p += 1 + size;
    p += p & 1;
  }
  if (part_ != nullptr) {
    t = std::max(t, part_->busy_until_ns());
  }
  flag.pending = true;
  flag.done_ns = t;
  flag.done_value = 0;
  queue_end_ns_ = t;
}

uint64_t FlashController::Transaction(std::span<const uint8_t> bytes, uint64_t at_ns) {
  Pins pins;
  Drive(pins, Pins{true, false, false}, at_ns);
  // Nothing else drives the pins while the controller runs a transaction, so whether the part
  // hears it is settled once, and the bytes go to it whole.
  if (part_ != nullptr && part_->selected() && InterfaceEnabled()) {
    for (uint8_t b : bytes) {
      part_->Exchange(b, at_ns);
    }
  }
  const uint64_t end = at_ns + (bytes.size() + 1) * kSpiByteNs;
  Release(pins, end);
  return end;
}

void FlashController::StartRead() {
  const uint32_t words = uint32_t{engine_[1]} + 1;
  const uint32_t index = (engine_[2] | (uint32_t{engine_[3]} << 8)) & (kReadBufferWords - 1);
  const uint32_t address = engine_[4] | (uint32_t{engine_[5]} << 8) | (uint32_t{engine_[6]} << 16);
  std::vector<uint8_t> data(4 * words, 0);
  const uint64_t t = now();
  const bool bus_free = !bit_bang_.selected && !waveform_.selected;
  if (engine_[0] == 0 && part_ != nullptr && InterfaceEnabled() && bus_free) {
    part_->Select(t);
    part_->Exchange(0x03, t);
    part_->Exchange(static_cast<uint8_t>(address >> 16), t);
    part_->Exchange(static_cast<uint8_t>(address >> 8), t);
    part_->Exchange(static_cast<uint8_t>(address), t);
    for (uint8_t& b : data) {
      b = part_->Exchange(0, t);
    }
    part_->Deselect(t);
  }
  const uint32_t at = layout_.read_base + 4 * index;
  if (at < kSpaceSize) {
    const size_t n = std::min<size_t>(data.size(), kSpaceSize - at);
    chip_.space(Space::kUsb).Write(at, std::span(data.data(), n));
  }
  engine_done_ns_ = t + (data.size() + 4) * kSpiByteNs;
}

}  // namespace kvsim
