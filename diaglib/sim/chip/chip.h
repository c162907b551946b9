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

class Phy;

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

  // One register request as the library receives it; false when the chip refuses it.
  bool Read(KvlRegRequest& request);
  bool Write(const KvlRegRequest& request);

  // Register access without a request (tests, and blocks that reach other registers).
  bool Peek(Space space, uint32_t address, std::span<uint8_t> out);
  bool Poke(Space space, uint32_t address, std::span<const uint8_t> data);

  // Every register and block back to power-on values.
  void PowerOn();

 private:
  RequestHandler* HandlerFor(const KvlRegRequest& request) const;

  RegisterSpace usb_;
  RegisterSpace pla_;
  std::vector<std::unique_ptr<RegisterBlock>> blocks_;
  std::vector<std::unique_ptr<RequestHandler>> handlers_;
  std::unique_ptr<Phy> phy_;
};

// Which of the `length` bytes of a write request its byte enables let through: the low nibble
// covers the first dword, the high nibble the last one, dwords between are whole.
bool ByteEnabled(uint8_t byte_enable, uint32_t length, uint32_t index);

}  // namespace kvsim

#endif  // KVSIM_CHIP_CHIP_H
