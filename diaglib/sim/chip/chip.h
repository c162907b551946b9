// An emulated controller: its USB and PLA register spaces, the blocks that own parts of them,
// and the handlers of requests that bypass the register spaces (the 3480's direct requests).
#ifndef KVSIM_CHIP_CHIP_H
#define KVSIM_CHIP_CHIP_H

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "diaglib/sim/chip/register_block.h"
#include "diaglib/sim/chip/register_space.h"
#include "kvldiag.h"

namespace kvsim {

class Chip;
class Phy;

// Where the chip's autoload content lives (its EEPROM, its eFuse): replays the records stored
// there into the chip's live registers.
class AutoloadSource {
 public:
  virtual ~AutoloadSource() = default;
  virtual void Replay(Chip& chip) = 0;
};

// Work a register write can set off for the whole chip.
enum class ChipAction : uint8_t {
  kNone = 0,
  kAutoload = 1,  // replay the autoload content into the live registers
  kReset = 2,     // software reset: back to power-on (what survives it aside), then autoload
};

// Takes whole requests of a form the register spaces don't serve.
class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  virtual bool Claims(const KvlRegRequest& request) const = 0;
  virtual bool Read(KvlRegRequest& request) = 0;
  virtual bool Write(const KvlRegRequest& request) = 0;
};

class Chip {
 public:
  Chip();
  ~Chip();
  Chip(const Chip&) = delete;
  Chip& operator=(const Chip&) = delete;

  RegisterSpace& space(Space space) { return space == Space::kUsb ? usb_ : pla_; }

  // The chip owns its blocks; Map gives a block (one it owns) a range of a space.
  template <typename Block>
  Block* Own(std::unique_ptr<Block> block) {
    Block* raw = block.get();
    blocks_.push_back(std::move(block));
    return raw;
  }
  bool Map(Space space, uint32_t first, uint32_t last, RegisterBlock* block);
  void AddRequestHandler(std::unique_ptr<RequestHandler> handler) {
    handlers_.push_back(std::move(handler));
  }

  // The PHY behind the chip (every family has one); nullptr until installed.
  Phy& InstallPhy(std::unique_ptr<Phy> phy);
  Phy* phy() const { return phy_.get(); }

  // The first block the chip owns of type `Block`, or nullptr (tests look inside blocks).
  template <typename Block>
  Block* Find() const {
    for (const auto& block : blocks_) {
      if (auto* found = dynamic_cast<Block*>(block.get())) {
        return found;
      }
    }
    return nullptr;
  }

  void SetAutoloadSource(std::unique_ptr<AutoloadSource> source) { autoload_ = std::move(source); }
  // Replays the autoload content into the live registers, as the chip does after power-on.
  void Autoload();
  // A block asks for chip-wide work while it takes a write. The chip carries it out once the
  // write has been handed over; the autoload's own writes ask for nothing.
  void Request(ChipAction action);

  // One register request as the library receives it; false when the chip refuses it.
  bool Read(KvlRegRequest& request);
  bool Write(const KvlRegRequest& request);

  // Register access without a request (tests, and blocks that reach other registers).
  bool Peek(Space space, uint32_t address, std::span<uint8_t> out);
  bool Poke(Space space, uint32_t address, std::span<const uint8_t> data);

  // Every register and block back to power-on values, then the autoload.
  void PowerOn();
  // The same for a reset by software, which some blocks survive in part.
  void SoftwareReset();

 private:
  RequestHandler* HandlerFor(const KvlRegRequest& request) const;
  void CarryOutRequested();
  void Restart(bool by_software);

  RegisterSpace usb_;
  RegisterSpace pla_;
  std::vector<std::unique_ptr<RegisterBlock>> blocks_;
  std::vector<std::unique_ptr<RequestHandler>> handlers_;
  std::unique_ptr<Phy> phy_;
  std::unique_ptr<AutoloadSource> autoload_;
  ChipAction requested_ = ChipAction::kNone;
  bool autoloading_ = false;
};

// Which of the `length` bytes of a write request its byte enables let through: the low nibble
// covers the first dword, the high nibble the last one, dwords between are whole.
bool ByteEnabled(uint8_t byte_enable, uint32_t length, uint32_t index);

}  // namespace kvsim

#endif  // KVSIM_CHIP_CHIP_H
