// The adapter's modelled device time: it advances with every register transfer by what the
// transfer costs on the bus (see device/transfer_stats.h), never with the host's wall clock.
// Blocks that model work taking time (a flash part busy programming a page) compare their
// deadlines against it, so a poll sees the work finish after as many transfers as the real
// device would need, however fast the host runs. An adapter left idle while the host worked
// elsewhere is caught up to the caller's time when next called, so its parts' busy times have
// elapsed by then (see device/host_thread_clock.h).
#ifndef KVSIM_CHIP_MODELLED_CLOCK_H
#define KVSIM_CHIP_MODELLED_CLOCK_H

#include <cstdint>

namespace kvsim {

class ModelledClock {
 public:
  uint64_t now_ns() const { return now_ns_; }
  void Advance(uint64_t ns) { now_ns_ += ns; }
  void CatchUp(uint64_t ns) { now_ns_ = ns > now_ns_ ? ns : now_ns_; }

 private:
  uint64_t now_ns_ = 0;
};

}  // namespace kvsim

#endif  // KVSIM_CHIP_MODELLED_CLOCK_H
