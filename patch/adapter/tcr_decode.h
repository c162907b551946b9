// What a chip's TCR register says about it: the chip family, the internal IC code and the
// revision. Most chips answer in PLA 0xE612; the 3480 family in the high half of a raw
// read of USB 0x0040.
#ifndef PATCH_ADAPTER_TCR_DECODE_H
#define PATCH_ADAPTER_TCR_DECODE_H

#include <cstdint>

struct TcrIdentity {
  bool identified;
  int32_t family;  // ChipFamily bit
  int32_t icCode;
  bool unknownChip;  // a known family whose revision is none of the known ones
  uint16_t tmpTcr;   // the family bits of the value
  uint16_t icVerId;  // the revision bits of the value
  const char* name;  // shown with /rdicver; null for the 3480 family
};

// The chip behind a PLA 0xE612 value. A value outside every known family is not identified.
TcrIdentity DecodeTcr(uint16_t value);

// The chip behind a 3480-family value of USB 0x0040 (all 32 bits as read).
TcrIdentity DecodeDashTcr(uint32_t value);

#endif  // PATCH_ADAPTER_TCR_DECODE_H
