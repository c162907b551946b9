// The pause between attempts of a library call that failed: the adapter may only be busy.
#ifndef PATCH_RUN_RETRY_WAIT_H
#define PATCH_RUN_RETRY_WAIT_H

#include "patch/run/io_request.h"

// Sleeps the calling thread for the context's RetryWaitMs.
void RetryWait(const IoRequest* context);

#endif  // PATCH_RUN_RETRY_WAIT_H
