/*
 * Decides which records a parameter clearing covers. ClearMatches joins the two tests, the kind's
 * bit in the mask and the address against the clear value. It does not ask ClearKindKnownToChip,
 * so a caller that cares about the chip family has to ask that separately.
 */
#include "patch/autoload/clear_para_kinds.h"

#include "patch/base/io_request.h"

namespace {

struct KindBit {
  RecordKind kind;
  uint32_t bit;
};
constexpr KindBit kKindBits[] = {
    {RecordKind::PlaAccess, CLR_PARA_PLA},
    {RecordKind::UsbAccess, CLR_PARA_USB},
    {RecordKind::GphyAccess, CLR_PARA_GPHY},
    {RecordKind::Uphy20Access, CLR_PARA_UPHY20},
    {RecordKind::Uphy30Access, CLR_PARA_UPHY30},
    {RecordKind::SwDefinedAccess, CLR_PARA_SWDEF},
    {RecordKind::DashOcpAccessV2, CLR_PARA_DASH_OCP},
};

}  // namespace

uint32_t ClearKindBit(RecordKind kind) {
  for (const KindBit& k : kKindBits) {
    if (k.kind == kind) {
      return k.bit;
    }
  }
  // A zero bit fails every mask test, so ClearMatches refuses such kinds even with anyAddress set.
  return 0;
}

bool ClearAddressMatches(RecordKind kind, uint32_t address, uint32_t value) {
  switch (kind) {
    case RecordKind::PlaAccess:
    case RecordKind::UsbAccess:
    case RecordKind::GphyAccess:
      // The upper half of the value is ignored: 0x1E85B names address 0xE85B.
      return address == (value & 0xFFFF);
    case RecordKind::DashOcpAccessV2:
      return address == value;
    default:
      return address == (value & 0xFF);
  }
}

bool ClearKindKnownToChip(RecordKind kind, int32_t family) {
  if (kind == RecordKind::Uphy20Access) {
    return family == FAMILY_3320 || family == FAMILY_3330 || family == FAMILY_3360;
  }
  if (kind == RecordKind::Uphy30Access) {
    return family == FAMILY_3330 || family == FAMILY_3360;
  }
  return true;
}

bool ClearMatches(RecordKind kind, uint32_t address, uint32_t mask, uint32_t value,
                  bool anyAddress) {
  // anyAddress lifts the address test only; the kind must still be in the mask.
  return (mask & ClearKindBit(kind)) != 0 &&
         (anyAddress || ClearAddressMatches(kind, address, value));
}
