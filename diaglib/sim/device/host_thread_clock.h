// The modelled clock of each host thread that calls the library. A transfer starts when both
// its calling thread and its adapter are free, and when it ends both clocks stand at its end:
// one thread working through adapters one after the other adds their times up, and only
// threads of their own overlap. The clock lives with the thread, so the time a thread has
// spent travels with each of its calls whatever order the host ran the threads in.
//
// Clocks belong to a domain (a station): a thread's clock counts from zero in each station
// it works on, so a test making station after station in one thread starts each at zero.
// A new thread starts at zero too; it joins the station's time through the adapters it calls.
#ifndef KVSIM_DEVICE_HOST_THREAD_CLOCK_H
#define KVSIM_DEVICE_HOST_THREAD_CLOCK_H

#include <cstdint>

namespace kvsim {

// A domain never handed out before, in this process.
uint64_t NewClockDomain();

// The calling thread's clock in `domain`.
uint64_t ThreadClockNow(uint64_t domain);
// Sets the calling thread's clock in `domain` (the end of the transfer it just made).
void SetThreadClock(uint64_t domain, uint64_t now_ns);

}  // namespace kvsim

#endif  // KVSIM_DEVICE_HOST_THREAD_CLOCK_H
