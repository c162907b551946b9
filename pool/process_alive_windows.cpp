/*
 * Gives this process's ID and tests through a handle whether another process still runs.
 */
#include <windows.h>

#include "pool/process_alive.h"

namespace pool {

long OwnProcessId() {
  return static_cast<long>(GetCurrentProcessId());
}

bool ProcessAlive(long pid) {
  if (pid <= 0) {
    return false;
  }
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    // Access denied means it exists.
    return GetLastError() == ERROR_ACCESS_DENIED;
  }
  // An exited process can still be opened while other handles to it remain, but its handle is
  // signalled, so the wait does not time out.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

}  // namespace pool
