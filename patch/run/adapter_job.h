// The steps of one adapter's job, shared by the serial and the parallel job: chip profile,
// the register and reset commands, driver checks, parameter and component checks, programming
// mode, patch code, the storage flow, and programming mode left again.
#ifndef PATCH_RUN_ADAPTER_JOB_H
#define PATCH_RUN_ADAPTER_JOB_H

#include <cstdint>

#include "patch/base/io_request.h"

enum class JobForm : uint8_t {
  kSerial = 0,    // commands of /# run; every storage flow
  kParallel = 1,  // a thread's copy: no commands, the flash flow only
};

enum class JobEnd : uint8_t {
  kFinished = 0,  // through the last step; the outcome is in Results
  kStopped = 1,   // a check or step failed before the end; the outcome is in Results
  kCommand = 2,   // a register, PHY, reset, LED or debug command ran instead of programming
};

struct JobOutcome {
  JobEnd end;
  // kCommand: the command's code. kFinished: a failed PHY command's code, else 0.
  uint32_t code;
};

// Runs the job on `adapter` of `context` (its slot in Results is the adapter's NicIndex).
// CurrentNic must name the adapter.
JobOutcome RunAdapterJob(IoRequest* context, Adapter* adapter, JobForm form);

#endif  // PATCH_RUN_ADAPTER_JOB_H
