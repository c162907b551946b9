// The modelled time of an eFuse burn: each fuse a program command burns takes 10 us. A command
// also stays busy over a few accesses of its register (the controllers' own tick count); it
// completes once both have passed.
#ifndef KVSIM_BLOCKS_EFUSE_TIMING_H
#define KVSIM_BLOCKS_EFUSE_TIMING_H

#include <bit>
#include <cstdint>

#include "diaglib/sim/chip/modelled_clock.h"

namespace kvsim {

inline constexpr uint64_t kEfuseBitNs = 10'000;

class EfuseBurnTime {
 public:
  void set_clock(const ModelledClock* clock) { clock_ = clock; }
  // A burn starts now of the fuses still intact (1 in `fuses`) that `pattern` asks to burn (0).
  void Start(uint32_t fuses, uint32_t pattern) {
    const auto bits = static_cast<uint64_t>(std::popcount(fuses & ~pattern));
    done_ns_ = clock_ != nullptr ? clock_->now_ns() + bits * kEfuseBitNs : 0;
  }
  void Clear() { done_ns_ = 0; }
  // True while the fuses are still burning (never without a clock).
  bool Burning() const { return clock_ != nullptr && clock_->now_ns() < done_ns_; }

 private:
  const ModelledClock* clock_ = nullptr;
  uint64_t done_ns_ = 0;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_EFUSE_TIMING_H
