// The driver installation check of an adapter job: is the vendor's driver package for this
// Windows, bitness and chip family among the installed OEM driver packages, is it new enough,
// and does its driver offer the PG-mode interface.
#ifndef PATCH_HOST_DRIVER_INSTALL_H
#define PATCH_HOST_DRIVER_INSTALL_H

#include <cstdint>

#include "patch/base/io_request.h"
#include "platform/host_profile.h"

// Checks the driver of the adapter the job works on (CurrentNic) on a host of `osVersion`.
// Returns false to stop the job: an unknown Windows version, a Windows directory that cannot be
// found, or no package for a family that has only the unified one. Otherwise true, with
// `dateOk` set (the caller starts with it clear) when a matching package is new enough or the
// adapter runs an inbox driver, and DrvSuppPgModeApi set when the driver offers the PG-mode
// interface. A host without an emulated station has no OEM packages: true, `dateOk` stays clear.
bool CheckDriverInstall(
    IoRequest* context, bool& dateOk, uint32_t osVersion,
    const platform::HostEnvironment& env = platform::HostEnvironment::FromProcess());

#endif  // PATCH_HOST_DRIVER_INSTALL_H
