// Selective suspend of the adapters' drivers: an adapter that the driver may suspend can drop off
// the bus in the middle of a burn, so every supported adapter's driver instance must have it off
// before the tool works on adapters.
#ifndef PATCH_HOST_SELECTIVE_SUSPEND_H
#define PATCH_HOST_SELECTIVE_SUSPEND_H

#include "patch/base/io_request.h"
#include "platform/host_profile.h"

// The class key of network adapters; each subkey is one driver instance.
inline constexpr const char* kNetAdapterClassKey =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";

// Switches "*SelectiveSuspend" from "1" to "0" in every supported adapter's driver instance.
// True when nothing had to change (also on a host without a registry store: nothing is there to
// switch off); false when a setting was switched off (it takes effect when the adapter
// restarts) or the class key could not be read.
bool DisableSelectiveSuspend(IoRequest* context, const platform::HostEnvironment& env =
                                                     platform::HostEnvironment::FromProcess());

#endif  // PATCH_HOST_SELECTIVE_SUSPEND_H
