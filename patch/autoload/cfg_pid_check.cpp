/*
 * Looks a product ID up in the refusal list of the first table row that fits the chip's family and
 * IC code.
 */
#include "patch/autoload/cfg_pid_check.h"

#include <algorithm>

namespace {

constexpr int32_t kIc3310B = 5;

// The row for IC code 5 must stay ahead of its family's 0 row, which would otherwise match first
// and refuse 0x3050.
constexpr PidRefusalRow kPidRefusalRows[] = {
    {FAMILY_3320, kIc3310B, {0x3320, 0x3330, 0x3360}},
    {FAMILY_3320, 0, {0x3330, 0x3050, 0x3360}},
    {FAMILY_3330, 0, {0x3320, 0x3050, 0x3360}},
    {FAMILY_3360, 0, {0x3320, 0x3330, 0x3050}},
};

}  // namespace

std::span<const PidRefusalRow> PidRefusalRows() {
  return kPidRefusalRows;
}

bool CheckCFGPID(const IoRequest& context, uint16_t pid) {
  for (const PidRefusalRow& row : kPidRefusalRows) {
    const bool familyMatches = (context.FamilyBits & static_cast<uint32_t>(row.family)) != 0;
    if (familyMatches && (row.icCode == 0 || row.icCode == context.IcCode)) {
      return std::ranges::find(row.refused, pid) == row.refused.end();
    }
  }
  return true;
}
