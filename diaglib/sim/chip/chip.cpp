/*
 * Routes register requests to whoever serves them and runs chip-wide resets and autoloads. A
 * request goes first to the handlers; if none claims it, it is checked and passed to the USB or
 * PLA register space. While taking a write, a block may ask for a reset or autoload through
 * Request, which only notes it in `requested_`. The noted action runs after the write has been
 * handed over, so a block is not reset in the middle of its own write.
 */
#include "diaglib/sim/chip/chip.h"

#include "diaglib/sim/chip/phy.h"

namespace kvsim {
namespace {

// A request the register spaces can serve: a known space, 1 to 4096 bytes, dword-aligned and
// inside the space.
bool ValidSpaceRequest(const KvlRegRequest& request) {
  return (request.Space == KVL_SPACE_USB || request.Space == KVL_SPACE_PLA) &&
         request.Length >= 1 && request.Length <= KVL_REG_DATA_SIZE &&
         (request.Address & 3u) == 0 &&
         static_cast<uint32_t>(request.Address) + request.Length <= kSpaceSize;
}

// Anything but PLA counts as USB, so the request must have passed ValidSpaceRequest first.
Space SpaceOf(const KvlRegRequest& request) {
  return request.Space == KVL_SPACE_PLA ? Space::kPla : Space::kUsb;
}

}  // namespace

// `length` must be at least 1, or `length - 1` wraps. With length 12 and enables 0x3C, bytes 2 and
// 3 pass, 4 to 7 are whole, and 8 and 9 pass. In a single-dword write the low nibble alone
// decides.
bool ByteEnabled(uint8_t byte_enable, uint32_t length, uint32_t index) {
  const uint32_t dword = index / 4;
  const uint32_t last_dword = (length - 1) / 4;
  if (dword == 0) {
    return (byte_enable >> (index % 4)) & 1u;
  }
  if (dword == last_dword) {
    return (byte_enable >> (4 + index % 4)) & 1u;
  }
  return true;
}

Chip::Chip() : usb_(Space::kUsb), pla_(Space::kPla) {}
// Defined here because destroying the unique_ptr needs the complete Phy type, which the header
// only declares.
Chip::~Chip() = default;

Phy& Chip::InstallPhy(std::unique_ptr<Phy> phy) {
  phy_ = std::move(phy);
  return *phy_;
}

bool Chip::Map(Space space, uint32_t first, uint32_t last, RegisterBlock* block) {
  return this->space(space).Map(first, last, block);
}

// The first handler added wins when several claim the same request.
RequestHandler* Chip::HandlerFor(const KvlRegRequest& request) const {
  for (const auto& handler : handlers_) {
    if (handler->Claims(request)) {
      return handler.get();
    }
  }
  return nullptr;
}

bool Chip::Read(KvlRegRequest& request) {
  if (RequestHandler* handler = HandlerFor(request)) {
    return handler->Read(request);
  }
  if (!ValidSpaceRequest(request)) {
    return false;
  }
  return space(SpaceOf(request)).Read(request.Address, std::span(request.Data, request.Length));
}

bool Chip::Write(const KvlRegRequest& request) {
  if (RequestHandler* handler = HandlerFor(request)) {
    return handler->Write(request);
  }
  if (!ValidSpaceRequest(request)) {
    return false;
  }
  RegisterSpace& target = space(SpaceOf(request));
  // Hand over each run of enabled bytes as one piece, so a block sees a whole register write.
  uint32_t i = 0;
  while (i < request.Length) {
    if (!ByteEnabled(request.ByteEnable, request.Length, i)) {
      ++i;
      continue;
    }
    // With the enables 0x3C and length 12, this run spans bytes 2 to 9 and goes out as one 8-byte
    // write.
    uint32_t end = i;
    while (end < request.Length && ByteEnabled(request.ByteEnable, request.Length, end)) {
      ++end;
    }
    target.Write(request.Address + i, std::span(request.Data + i, end - i));
    i = end;
  }
  CarryOutRequested();
  return true;
}

bool Chip::Peek(Space space, uint32_t address, std::span<uint8_t> out) {
  return this->space(space).Read(address, out);
}

bool Chip::Poke(Space space, uint32_t address, std::span<const uint8_t> data) {
  const bool ok = this->space(space).Write(address, data);
  CarryOutRequested();
  return ok;
}

void Chip::PowerOn() {
  Restart(false);
}

void Chip::SoftwareReset() {
  Restart(true);
}

void Chip::Restart(bool by_software) {
  usb_.PowerOn();
  pla_.PowerOn();
  for (auto& block : blocks_) {
    if (by_software) {
      block->SoftwareReset();
    } else {
      block->PowerOn();
    }
  }
  // Autoload comes last so that its records land on top of the power-on values.
  if (phy_) {
    phy_->PowerOn();
  }
  requested_ = ChipAction::kNone;
  Autoload();
}

void Chip::Autoload() {
  if (autoload_ == nullptr || autoloading_) {
    return;
  }
  autoloading_ = true;
  autoload_->Replay(*this);
  autoloading_ = false;
  // A record that pokes a reset or autoload bit must not set the replay off again.
  requested_ = ChipAction::kNone;
}

// The larger value wins: a reset replaces a pending autoload, which loses nothing because the
// reset ends with one.
void Chip::Request(ChipAction action) {
  if (!autoloading_ && action > requested_) {
    requested_ = action;
  }
}

void Chip::CarryOutRequested() {
  const ChipAction action = requested_;
  // Cleared before acting, so a Poke made during the replay finds no action to repeat.
  requested_ = ChipAction::kNone;
  if (action == ChipAction::kReset) {
    SoftwareReset();
  } else if (action == ChipAction::kAutoload) {
    Autoload();
  }
}

}  // namespace kvsim
