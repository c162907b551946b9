// The serial job: the main thread works on the selected adapter, or under /all on every
// adapter in turn.
#ifndef PATCH_RUN_SERIAL_JOB_H
#define PATCH_RUN_SERIAL_JOB_H

#include <cstdint>

#include "patch/base/io_request.h"

// 0 after programming work (each adapter's outcome is in Results), E_PG_COMMAND_OTHER after a
// register or reset command, E_PG_DEBUG_MODE after /kvndbg, or a failed PHY command's code.
// A job stopped by a failure on one adapter ends the run's work there, except flash work under
// /all, where every adapter is tried and keeps its own outcome.
uint32_t RunSerialJob(IoRequest* context);

#endif  // PATCH_RUN_SERIAL_JOB_H
