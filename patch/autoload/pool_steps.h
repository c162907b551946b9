// The run's use of the shared node-ID pool (see pool/pool_run.h): started before any adapter
// is touched, an address reserved per adapter by the CFG read, marked written where the medium
// may hold it, and each adapter's address finished at the end of its job.
#ifndef PATCH_AUTOLOAD_POOL_STEPS_H
#define PATCH_AUTOLOAD_POOL_STEPS_H

#include <cstdint>
#include <string>

#include "patch/base/io_request.h"
#include "pool/pool_run.h"

// Whether this run takes its node IDs from the pool: one is set and the run allocates from a
// CFG file.
bool PoolAllocates(const IoRequest& context);

// Connects `run` to the pool (the sweep reports the addresses left uncertain by runs that died)
// and hands it to `context`. A pool that cannot be used refuses the run with
// E_PG_POOL_UNAVAILABLE: the CFG file is never used instead, as its addresses may belong to
// other stations.
uint32_t StartPool(IoRequest& context, pool::PoolRun& run, const std::string& runId);

// Reserves the next address of the range named after the CFG file for `adapter`, into
// PoolNodeId / PoolSerial; an adapter that holds one already keeps it. E_PG_POOL_EXHAUSTED or
// E_PG_POOL_UNAVAILABLE (reported).
uint32_t ReservePoolAddress(IoRequest* context, const Adapter* adapter);

// The medium may hold `adapter`'s address from now on (the flows' point of no return): it is
// never given back, and the pool marks it written. E_PG_POOL_UNAVAILABLE (reported) when the
// pool cannot; 0 also without an address from the pool.
uint32_t MarkPoolAddressWritten(IoRequest* context, const Adapter* adapter);

// The end of the adapter's job: its address done when `result` is 0, given back when the
// medium cannot hold it, uncertain otherwise. A pool step that fails turns a success into
// E_PG_POOL_UNAVAILABLE (returned; else `result`).
uint32_t FinishPoolAddress(IoRequest* context, const Adapter* adapter, uint32_t result);

#endif  // PATCH_AUTOLOAD_POOL_STEPS_H
