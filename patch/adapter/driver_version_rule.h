// Which network driver versions can serve the programming mode, by Windows version code and
// chip family, and which programming-mode level (DriSuppPGModeVer) a version offers.
#ifndef PATCH_ADAPTER_DRIVER_VERSION_RULE_H
#define PATCH_ADAPTER_DRIVER_VERSION_RULE_H

#include <array>
#include <cstdint>
#include <span>

#include "patch/base/io_request.h"

// Windows version codes the driver rules know.
inline constexpr uint32_t kFirstCheckedOs = 2;
inline constexpr uint32_t kLastCheckedOs = 7;

// A driver version passes a tier when the version is at least minVersion (and, for a
// partner-only tier, the adapter is a partner adapter); the tier's level applies from
// levelFrom on, else the level stays 0.
struct DriverVersionTier {
  bool partnerOnly;
  uint32_t minVersion;
  uint8_t level;
  uint32_t levelFrom;
};

struct DriverVersionRow {
  uint32_t osCodes;   // bit per Windows version code
  uint32_t families;  // family bit; 0: a chip of no known family
  uint8_t tierCount;
  std::array<DriverVersionTier, 2> tiers;  // tried in order
};

struct DriverVersionDecision {
  uint32_t result;  // 0 or E_PG_CHECK_DRIVER_INST (driver too old)
  uint8_t level;    // the DriSuppPGModeVer it offers, 0 for none
};

std::span<const DriverVersionRow> DriverVersionRows();

// The rule of `os` for the chip family in `familyBits` (one bit; with several, the first
// of 2, 4, 16, 8). `oemPartner`: the profile checks OEM IDs and the adapter's USB vendor
// ID is not the vendor's own. OS codes outside 2-7 have no rule: {0, 0}.
DriverVersionDecision DriverVersionRule(uint32_t os, uint32_t familyBits, bool oemPartner,
                                        uint32_t version);

// Stores `version` as DriverVersion, decides by the rule and raises DriSuppPGModeVer to
// the level offered. 0 or E_PG_CHECK_DRIVER_INST; an unknown OS code is reported and
// passes.
uint32_t ApplyDriverVersion(IoRequest* context, const Adapter* adapter, uint32_t os,
                            uint32_t version);

#endif  // PATCH_ADAPTER_DRIVER_VERSION_RULE_H
