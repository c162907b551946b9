// What the parameter clearing of both media matches records by: the kind bits of the clear
// mask, which part of the clear value a record's address is compared with, and which kinds a
// chip family knows at all.
#ifndef PATCH_AUTOLOAD_CLEAR_PARA_KINDS_H
#define PATCH_AUTOLOAD_CLEAR_PARA_KINDS_H

#include <cstdint>

#include "patch/autoload/record_kind.h"

// Kind bits of the mask (ClrParaMask).
enum ClearParaKind : uint32_t {
  CLR_PARA_PLA = 0x01,
  CLR_PARA_USB = 0x02,
  CLR_PARA_GPHY = 0x04,
  CLR_PARA_UPHY20 = 0x08,
  CLR_PARA_UPHY30 = 0x10,
  CLR_PARA_SWDEF = 0x20,
  CLR_PARA_DASH_OCP = 0x40,
};

// The mask bit of a record kind; 0 for kinds the clearing never touches.
uint32_t ClearKindBit(RecordKind kind);

// Whether a record of `kind` at `address` (as DecodeRecordAddress gives it) is the one
// `value` names: 16-bit register addresses against the whole value, the UPHY register and
// SW-defined channel numbers against its low byte, DASH OCP addresses against all of it.
bool ClearAddressMatches(RecordKind kind, uint32_t address, uint32_t value);

// False for a UPHY record on a chip family that has no such PHY; the content is then not
// this chip's and is left alone.
bool ClearKindKnownToChip(RecordKind kind, int32_t family);

// Whether a record of `kind` at `address` is cleared by `mask` and `value` (any address of
// the masked kinds when `anyAddress` is set).
bool ClearMatches(RecordKind kind, uint32_t address, uint32_t mask, uint32_t value,
                  bool anyAddress);

#endif  // PATCH_AUTOLOAD_CLEAR_PARA_KINDS_H
