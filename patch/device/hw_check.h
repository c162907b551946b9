// After a failed register access: is the adapter still the chip it was? A chip that still
// answers with its known TCR was only disturbed; one that does not is treated as lost.
#ifndef PATCH_DEVICE_HW_CHECK_H
#define PATCH_DEVICE_HW_CHECK_H

#include "patch/base/io_request.h"

// bcdDevice values of the 3480 family, whose TCR is read with a raw request.
inline constexpr uint32_t kDashBcdDeviceA = 0x0100;
inline constexpr uint32_t kDashBcdDeviceB = 0x0200;

// Counts the check in the adapter's RecoveryRetry; true when the TCR read again gives the
// adapter's TmpTCR and ICVerID.
bool CheckHwRetry(IoRequest* context, Adapter* adapter);

#endif  // PATCH_DEVICE_HW_CHECK_H
