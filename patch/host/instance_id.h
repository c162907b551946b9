// The adapter's PnP device instance ID, which the library keeps in its part of the device
// record; the device console tool names the adapter by it.
#ifndef PATCH_HOST_INSTANCE_ID_H
#define PATCH_HOST_INSTANCE_ID_H

#include <string>

#include "kvldiag.h"

// The ID as UTF-8; empty when the record holds none. Text after the field's end is not read.
std::string AdapterInstanceId(const KvlDeviceEntry& device);

#endif  // PATCH_HOST_INSTANCE_ID_H
