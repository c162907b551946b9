// The capability table of every chip: which storage kinds and record formats it supports,
// its eFuse and EEPROM geometry, limits and descriptor defaults. Rows are keyed by family
// bit, IC code, product model and, in a few places, a condition on the packaging. Every
// matching row is applied in table order, so a family's common row comes first and the
// rows for one IC code or one product refine it.
#ifndef PATCH_BASE_CHIP_PROFILE_TABLE_H
#define PATCH_BASE_CHIP_PROFILE_TABLE_H

#include <cstdint>
#include <span>

#include "patch/base/code_set.h"
#include "patch/base/io_request.h"
#include "patch/base/profile_values.h"

// The family bits a profile knows.
inline constexpr uint32_t kKnownFamilies = FAMILY_3320 | FAMILY_3330 | FAMILY_3480 | FAMILY_3360;

using ProfilePredicate = bool (*)(const IoRequest& context);

struct ProfileRow {
  uint32_t families;  // family bits served; 0: chips of no known family
  CodeSet icCodes = kAnyCode;
  CodeSet products = kAnyCode;
  ProfilePredicate when = nullptr;  // further condition, or none
  ProfileValues values;
};

std::span<const ProfileRow> ProfileRows();

// True when `row` applies to the chip whose identity is in `context` (FamilyBits, IcCode,
// ProductIndex, ChipPackagingVer).
bool RowMatches(const ProfileRow& row, const IoRequest& context);

// Applies every matching row in order.
void ApplyProfileRows(IoRequest& context);

#endif  // PATCH_BASE_CHIP_PROFILE_TABLE_H
