// The configuration gates: access to the chip's PLA and USB configuration registers is
// opened before and closed after work on them.
#ifndef PATCH_DEVICE_CONFIG_GATES_H
#define PATCH_DEVICE_CONFIG_GATES_H

#include <cstdint>

#include "patch/base/io_request.h"

// Each returns the status of its last transfer (0 on failure; DeviceLost may then be set).
uint32_t PLAConfigEnable(IoRequest* context, Adapter* adapter);
uint32_t PLAConfigDisable(IoRequest* context, Adapter* adapter);
uint32_t USBConfigEnable(IoRequest* context, Adapter* adapter);
uint32_t USBConfigDisable(IoRequest* context, Adapter* adapter);

#endif  // PATCH_DEVICE_CONFIG_GATES_H
