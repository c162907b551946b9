// Letting go of every adapter the search kept, when the run ends before or instead of the
// adapter jobs.
#ifndef PATCH_ADAPTER_ADAPTER_CLOSE_H
#define PATCH_ADAPTER_ADAPTER_CLOSE_H

#include "patch/run/io_request.h"

// CloseAdapter for each of the AdapterCount adapters (a failure prints its result line with
// /log and does not stop the others), then AdapterCount 0.
void CloseEveryAdapter(IoRequest* context);

#endif  // PATCH_ADAPTER_ADAPTER_CLOSE_H
