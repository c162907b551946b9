// The modelled clock of each host thread that calls the library. A transfer starts when both
// its calling thread and its adapter are free, and when it ends both clocks stand at its end:
// one thread working through adapters one after the other adds their times up, and only
// threads of their own overlap. The clock lives with the thread, so the time a thread has
// spent travels with each of its calls whatever order the host ran the threads in.
//
// Clocks belong to a domain (a station): a thread's clock counts in each station it works on
// separately, so a test making station after station in one thread starts each at zero. The
// thread that made the station is its first; another thread starts, at its first transfer,
// where the first thread's clock stands then: the tool's parallel job starts its threads
// from its first thread, which waits for them without calling the library meanwhile.
#ifndef KVSIM_DEVICE_HOST_THREAD_CLOCK_H
#define KVSIM_DEVICE_HOST_THREAD_CLOCK_H

#include <atomic>
#include <cstdint>
#include <thread>

namespace kvsim {

class ClockDomain {
 public:
  // The calling thread is the domain's first.
  ClockDomain();
  ClockDomain(const ClockDomain&) = delete;
  ClockDomain& operator=(const ClockDomain&) = delete;

  // The calling thread's clock.
  uint64_t ThreadNow() const;
  // Sets the calling thread's clock (the end of the transfer it just made).
  void SetThreadNow(uint64_t now_ns);

 private:
  uint64_t id_;  // never handed out before in this process
  std::thread::id first_thread_;
  std::atomic<uint64_t> first_thread_ns_{0};
};

}  // namespace kvsim

#endif  // KVSIM_DEVICE_HOST_THREAD_CLOCK_H
