// The installed network driver's version, read through the diagnostic library and judged
// by the driver-version rules.
#ifndef PATCH_ADAPTER_DRIVER_VERSION_H
#define PATCH_ADAPTER_DRIVER_VERSION_H

#include <cstdint>

#include "patch/base/io_request.h"

// 0, E_PG_API_DRIVERVER (the library could not read the version) or E_PG_CHECK_DRIVER_INST
// (the driver is too old for the programming mode). Sets DriverVersion and
// DriSuppPGModeVer.
uint32_t CheckDriverVersion(IoRequest* context, Adapter* adapter, uint32_t os);

#endif  // PATCH_ADAPTER_DRIVER_VERSION_H
