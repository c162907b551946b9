// The power source check before any adapter is touched: an interrupted burn can leave an
// adapter unusable, so the tool works only on AC power unless /nchkac says otherwise.
#ifndef PATCH_HOST_POWER_CHECK_H
#define PATCH_HOST_POWER_CHECK_H

#include <cstdint>

#include "patch/base/io_request.h"
#include "platform/host_profile.h"

// 0 on AC power, with /nchkac, or when the power status cannot be read (the run goes on);
// E_PG_CHECK_AC_POWER on battery or an unknown AC line status, whatever the battery level, after
// printing its result line when /log was given.
uint32_t CheckPowerStatus(IoRequest* context, const platform::HostEnvironment& env =
                                                  platform::HostEnvironment::FromProcess());

#endif  // PATCH_HOST_POWER_CHECK_H
