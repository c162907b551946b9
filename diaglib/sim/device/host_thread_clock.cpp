#include "diaglib/sim/device/host_thread_clock.h"

namespace kvsim {
namespace {

struct ThreadClock {
  uint64_t domain = 0;  // 0: none yet
  uint64_t now_ns = 0;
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
  if (this_thread_clock.domain == id_) {
    return this_thread_clock.now_ns;
  }
  return std::this_thread::get_id() == first_thread_ ? 0 : first_thread_ns_.load();
}

void ClockDomain::SetThreadNow(uint64_t now_ns) {
  this_thread_clock = {id_, now_ns};
  if (std::this_thread::get_id() == first_thread_) {
    first_thread_ns_.store(now_ns);
  }
}

}  // namespace kvsim
