/*
 * Splits a register value into family bits and revision bits and looks both up in constants,
 * without touching the hardware. DecodeTcr walks an ordered table, while DecodeDashTcr tests the
 * high half of its value against one family and a short list of revisions. Both report the masked
 * bits even when nothing matches.
 */
#include "patch/adapter/tcr_decode.h"

#include "patch/base/io_request.h"

namespace {

constexpr uint16_t kFamilyMask = 0x7000;
// Includes the family bits, so the table lists whole values: 0x4C1F & 0x7CF0 gives 0x4C10. A
// masked value can never equal kAnyVersion.
constexpr uint16_t kVersionMask = 0x7CF0;
// Rows whose revision matches any value: the family is known, the revision is not.
constexpr uint16_t kAnyVersion = 0xFFFF;

struct TcrRow {
  uint16_t tmpTcr;
  uint16_t icVerId;
  int32_t family;
  int32_t icCode;
  bool unknownChip;
  const char* name;
};

// The first row matching both the family bits and the revision bits decides; each family
// ends with its catch-all row.
constexpr TcrRow kTcrRows[] = {
    {0x4000, 0x4C00, FAMILY_3320, 3, false, "KR1125A"},
    {0x4000, 0x4C10, FAMILY_3320, 4, false, "KR1125B"},
    {0x4000, 0x4800, FAMILY_3320, 5, false, "KR1125B"},
    {0x4000, kAnyVersion, FAMILY_3320, 4, true, "KR1125B Unknown Chip"},
    {0x5000, 0x5C00, FAMILY_3330, 6, false, "KR1170A"},
    {0x5000, 0x5C10, FAMILY_3330, 7, false, "KR1170B"},
    {0x5000, 0x5C20, FAMILY_3330, 8, false, "KR1170C"},
    {0x5000, 0x5C30, FAMILY_3330, 9, false, "KR1170D"},
    {0x5000, kAnyVersion, FAMILY_3330, 9, true, "KR1170 Unknown Chip"},
    {0x6000, 0x6000, FAMILY_3330, 10, false, "KR1331A"},
    {0x6000, 0x6010, FAMILY_3330, 11, false, "KR1331B"},
    {0x6000, kAnyVersion, FAMILY_3330, 11, true, "KR1331 Unknown Chip"},
    {0x7000, 0x7020, FAMILY_3360, 13, false, "KR1386A"},
    {0x7000, 0x7030, FAMILY_3360, 14, false, "KR1386B"},
    {0x7000, kAnyVersion, FAMILY_3360, 14, true, "KR1386 Unknown Chip"},
};

// The 3480 family: its own masks and the revisions it is made in.
constexpr uint16_t kDashFamilyMask = 0x7C80;
// Leaves out most family bits, so the revisions below are listed as 0x10, not 0x5010. Bit 7 is in
// both masks.
constexpr uint16_t kDashVersionMask = 0x00F0;
constexpr uint16_t kDashFamily = 0x5000;
constexpr uint16_t kDashVersions[] = {0x00, 0x10, 0x20};
constexpr int32_t kDashIcCode = 12;

}  // namespace

TcrIdentity DecodeTcr(uint16_t value) {
  const auto tmpTcr = static_cast<uint16_t>(value & kFamilyMask);
  const auto icVerId = static_cast<uint16_t>(value & kVersionMask);
  for (const TcrRow& row : kTcrRows) {
    // For 0x4C20 no exact row fits, so the catch-all gives IC code 4 with unknownChip set. A
    // catch-all placed earlier would hide the exact rows behind it.
    if (row.tmpTcr == tmpTcr && (row.icVerId == kAnyVersion || row.icVerId == icVerId)) {
      return {true, row.family, row.icCode, row.unknownChip, tmpTcr, icVerId, row.name};
    }
  }
  return {false, 0, 0, false, tmpTcr, icVerId, nullptr};
}

TcrIdentity DecodeDashTcr(uint32_t value) {
  const auto high = static_cast<uint16_t>(value >> 16);
  const auto tmpTcr = static_cast<uint16_t>(high & kDashFamilyMask);
  const auto icVerId = static_cast<uint16_t>(high & kDashVersionMask);
  if (tmpTcr == kDashFamily) {
    // There is no catch-all here: 0x5030 has the right family but stays unidentified.
    for (uint16_t version : kDashVersions) {
      if (icVerId == version) {
        return {true, FAMILY_3480, kDashIcCode, false, tmpTcr, icVerId, nullptr};
      }
    }
  }
  return {false, 0, 0, false, tmpTcr, icVerId, nullptr};
}
