// Ends the tool's use of an adapter (its diagnostic mode, then its library handle), or of
// every adapter the search kept when the run ends before or instead of the adapter jobs.
#ifndef PATCH_ADAPTER_CLOSE_ADAPTER_H
#define PATCH_ADAPTER_CLOSE_ADAPTER_H

#include <cstdint>

#include "patch/base/io_request.h"

// Leaves diagnostic mode when it is on and closes the handle when it is open, each at most once.
// Returns 0, E_PG_API_DISABLE_DIAG or E_PG_API_CLOSE_ERROR (the close is tried after a failed
// disable); each failure prints its result line when /log was given.
uint32_t CloseAdapter(IoRequest* context, Adapter* adapter);

// CloseAdapter for each of the AdapterCount adapters (a failure prints its result line with
// /log and does not stop the others), then AdapterCount 0.
void CloseEveryAdapter(IoRequest* context);

#endif  // PATCH_ADAPTER_CLOSE_ADAPTER_H
