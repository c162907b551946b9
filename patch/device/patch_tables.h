// The patch programs the tool loads into a chip's instruction RAM before programming: short
// controller code fragments that the breakpoints send the firmware into, so that it keeps off
// the storage the tool programs. They are written unchanged from 0xF800 on.
#ifndef PATCH_DEVICE_PATCH_TABLES_H
#define PATCH_DEVICE_PATCH_TABLES_H

#include <cstdint>
#include <span>

#include "patch/base/code_set.h"

inline constexpr uint16_t kPatchRamStart = 0xF800;

struct PatchTable {
  const char* name;
  uint8_t type;     // REG_PLA or REG_USB: the space whose RAM takes it
  CodeSet icCodes;  // the chips it is for
  std::span<const uint8_t> bytes;
};

std::span<const PatchTable> PatchTables();

// The table for a chip of `icCode` in the space of `type`, or nullptr when it takes none there.
const PatchTable* FindPatchTable(uint8_t type, int32_t icCode);

#endif  // PATCH_DEVICE_PATCH_TABLES_H
