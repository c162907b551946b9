// The fixed record sequences of the eFuse patches: runs of complete autoload records that
// the tool writes as they are (or splits into patch entries, one record each).
#ifndef PATCH_EFUSE_EFUSE_PATCH_SEQUENCES_H
#define PATCH_EFUSE_EFUSE_PATCH_SEQUENCES_H

#include <cstdint>
#include <span>

enum class PatchSequence : uint8_t {
  kSelfPowerEnable,
  kSelfPowerDisable,
  kHid,
  kHidGetReportDesc,
  kU2UnknownDevice,
  kTypeCIc8,
  kTypeCIc9,
  kForceSuperSpeedIc8,
  kForceSuperSpeed,
  kCdRom,
};

std::span<const uint8_t> PatchSequenceBytes(PatchSequence sequence);

// Every sequence, for the table's self-check.
inline constexpr PatchSequence kAllPatchSequences[] = {
    PatchSequence::kSelfPowerEnable,
    PatchSequence::kSelfPowerDisable,
    PatchSequence::kHid,
    PatchSequence::kHidGetReportDesc,
    PatchSequence::kU2UnknownDevice,
    PatchSequence::kTypeCIc8,
    PatchSequence::kTypeCIc9,
    PatchSequence::kForceSuperSpeedIc8,
    PatchSequence::kForceSuperSpeed,
    PatchSequence::kCdRom,
};

#endif  // PATCH_EFUSE_EFUSE_PATCH_SEQUENCES_H
