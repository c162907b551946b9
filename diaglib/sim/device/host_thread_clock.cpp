#include "diaglib/sim/device/host_thread_clock.h"

#include <atomic>

namespace kvsim {
namespace {

struct ThreadClock {
  uint64_t domain = 0;
  uint64_t now_ns = 0;
};

// Only the thread itself reads or writes its clock: no lock.
thread_local ThreadClock this_thread_clock;

}  // namespace

uint64_t NewClockDomain() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

uint64_t ThreadClockNow(uint64_t domain) {
  return this_thread_clock.domain == domain ? this_thread_clock.now_ns : 0;
}

void SetThreadClock(uint64_t domain, uint64_t now_ns) {
  this_thread_clock = {domain, now_ns};
}

}  // namespace kvsim
