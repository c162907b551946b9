#include "diaglib/sim/device/host_thread_clock.h"

namespace kvsim {
namespace {

struct ThreadClock {
  uint64_t domain = 0;  // 0: none yet
  uint64_t now_ns = 0;
  bool first = false;  // the thread is the domain's first
};

// Only the thread itself reads or writes its clock: no lock.
thread_local ThreadClock this_thread_clock;

uint64_t NewDomainId() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace

ClockDomain::ClockDomain() : id_(NewDomainId()), first_thread_(std::this_thread::get_id()) {}

uint64_t ClockDomain::ThreadNow() const {
  const ThreadClock& clock = this_thread_clock;
  if (clock.domain == id_) {
    return clock.now_ns;
  }
  return std::this_thread::get_id() == first_thread_
             ? 0
             : first_thread_ns_.load(std::memory_order_acquire);
}

// Called for every transfer: one look at the thread's clock, and the first thread's own clock
// published without a full fence.
void ClockDomain::SetThreadNow(uint64_t now_ns) {
  ThreadClock& clock = this_thread_clock;
  if (clock.domain != id_) {
    clock.domain = id_;
    clock.first = std::this_thread::get_id() == first_thread_;
  }
  clock.now_ns = now_ns;
  if (clock.first) {
    first_thread_ns_.store(now_ns, std::memory_order_release);
  }
}

}  // namespace kvsim
