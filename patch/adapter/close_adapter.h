// Ends the tool's use of an adapter: its diagnostic mode, then its library handle.
#ifndef PATCH_ADAPTER_CLOSE_ADAPTER_H
#define PATCH_ADAPTER_CLOSE_ADAPTER_H

#include <cstdint>

#include "patch/run/io_request.h"

// Leaves diagnostic mode when it is on and closes the handle when it is open, each at most once.
// Returns 0, E_PG_API_DISABLE_DIAG or E_PG_API_CLOSE_ERROR (the close is tried after a failed
// disable); each failure prints its result line when /log was given.
uint32_t CloseAdapter(IoRequest* context, Adapter* adapter);

#endif  // PATCH_ADAPTER_CLOSE_ADAPTER_H
