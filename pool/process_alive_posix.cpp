#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "pool/process_alive.h"

namespace pool {

long OwnProcessId() {
  return static_cast<long>(getpid());
}

bool ProcessAlive(long pid) {
  if (pid <= 0) {
    return false;
  }
  // EPERM: it exists, under another user.
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace pool
