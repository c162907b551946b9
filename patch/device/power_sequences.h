// The register sequences that quiet a chip for programming and wake it again, one const table
// per chip family (3320, 3330, 3360; the 3480 has none). A failed step does not stop a
// sequence: it has already set DeviceLost when the chip is gone.
#ifndef PATCH_DEVICE_POWER_SEQUENCES_H
#define PATCH_DEVICE_POWER_SEQUENCES_H

#include <cstdint>

#include "patch/base/io_request.h"

// The settling time after ALDPS is switched off.
inline constexpr uint32_t kAldpsSettleMs = 10;

void DisablePowerSavingMode(IoRequest* context, Adapter* adapter);
void EnablePowerSavingMode(IoRequest* context, Adapter* adapter);
void DisableTxRx(IoRequest* context, Adapter* adapter);
void DisableU1U2(IoRequest* context, Adapter* adapter);

// The PHY's link-down power saving off, and on the later chips its USB-side switch too.
void DisableALDPS(IoRequest* context, Adapter* adapter);

#endif  // PATCH_DEVICE_POWER_SEQUENCES_H
