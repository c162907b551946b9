// The parallel job: one thread per adapter, each on its own byte copy of the run context,
// for the flash commands that may run on every adapter at once.
#ifndef PATCH_RUN_PARALLEL_JOB_H
#define PATCH_RUN_PARALLEL_JOB_H

#include <cstdint>
#include <memory>

#include "patch/base/io_request.h"

// What a thread gets: its adapter and its private copy, which the thread frees, and where it
// hands back its adapter's trace (null: nowhere).
struct ParallelJobParam {
  uint32_t NicIndex;
  std::unique_ptr<IoRequest> Copy;
  AdapterTrace* Trace = nullptr;
};

// The thread body: the adapter's job on the copy. Returns the adapter's result (its exit code).
uint32_t ParallelJobThread(ParallelJobParam* param);

// Starts a thread per adapter, waits for every thread it started (also after a failed start),
// and stores each thread's exit code in Results. 0, E_PG_OUT_OF_MEMORY when a copy could not
// be made, or E_PG_CHECK_DRIVER_INST when a thread could not be started; no further thread is
// started after either failure.
uint32_t RunParallelJob(IoRequest* context);

// As above, with the copies made by `allocate` (null: out of memory), so tests can make an
// allocation fail.
using ContextAllocator = std::unique_ptr<IoRequest> (*)();
uint32_t RunParallelJob(IoRequest* context, ContextAllocator allocate);

#endif  // PATCH_RUN_PARALLEL_JOB_H
