// The waits of the device operations (link polls, busy-bit polls, settling times). Tests set
// QuickWaits in the run context: every poll keeps its count of reads but no time passes, and
// QuickWaitedMs adds up the time that would have passed.
#ifndef PATCH_DEVICE_DEVICE_WAIT_H
#define PATCH_DEVICE_DEVICE_WAIT_H

#include <cstdint>

#include "patch/base/io_request.h"

void DeviceWait(const IoRequest* context, uint32_t milliseconds);

#endif  // PATCH_DEVICE_DEVICE_WAIT_H
