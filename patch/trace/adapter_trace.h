// Fills the trace area of the run context (patch/base/trace_area.h) from inside an adapter's job:
// when the job ran, the CFG content it read, and the target medium's content before and after
// the storage flow, read through the same register layer the flow uses.
#ifndef PATCH_TRACE_ADAPTER_TRACE_H
#define PATCH_TRACE_ADAPTER_TRACE_H

#include <cstdint>

#include "patch/base/trace_area.h"

struct IoRequest;
struct Adapter;

// The job's start: the adapter's trace cleared, the time taken.
void TraceJobStart(IoRequest* context, Adapter* adapter);

// In programming mode, before the storage flow: the CFG file's content and the target medium's. A
// failed read leaves the snapshot empty and changes nothing else.
void TraceMediumBefore(IoRequest* context, Adapter* adapter);

// After the storage flow, whatever its result: the medium again and the live node ID.
void TraceMediumAfter(IoRequest* context, Adapter* adapter);

// The job's end time.
void TraceJobEnd(IoRequest* context, Adapter* adapter);

// Milliseconds since 1970 (UTC) on the system clock.
int64_t TraceNowMs();

#endif  // PATCH_TRACE_ADAPTER_TRACE_H
