// Whether a process of this host still runs: a reservation whose process is gone was left by
// a run that died.
#ifndef POOL_PROCESS_ALIVE_H
#define POOL_PROCESS_ALIVE_H

namespace pool {

long OwnProcessId();
bool ProcessAlive(long pid);

}  // namespace pool

#endif  // POOL_PROCESS_ALIVE_H
