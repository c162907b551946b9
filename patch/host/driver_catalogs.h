// The vendor's driver packages the driver installation check looks for: per Windows version,
// bitness and chip family, the catalog file the package carries, the oldest driver date accepted
// and the date from which the driver offers the PG-mode interface.
#ifndef PATCH_HOST_DRIVER_CATALOGS_H
#define PATCH_HOST_DRIVER_CATALOGS_H

#include <cstdint>

#include "platform/inf_file.h"

// The first pass looks for the current unified package (every family); the second for the
// older per-family packages.
enum class DriverPass : uint8_t {
  kUnified = 1,
  kPerFamily = 2,
};

struct DriverExpectation {
  const char* catalog = nullptr;  // the package's CatalogFile, matched exactly
  platform::InfDate oldest;       // older packages are not accepted
  platform::InfDate pgMode;       // packages from this date on offer the PG-mode interface
};

// Fills `out` for an adapter of `family` (ChipFamily); `partner` picks the partner catalog where
// the table has one. False when the table has no row: a version code outside 2-7, or the
// per-family pass for a family without packages of its own (the DASH family).
bool LookUpDriverExpectation(DriverPass pass, uint32_t osVersion, int32_t family, bool windows64,
                             bool partner, DriverExpectation& out);

#endif  // PATCH_HOST_DRIVER_CATALOGS_H
