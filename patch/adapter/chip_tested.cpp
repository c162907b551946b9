/*
 * Accepts or rejects a chip by looking for marker records in its eFuse. CheckChipTested first
 * finds where the internal area's content ends, then seeks each marker value and compares the
 * resulting positions with that end. Only when no marker turns up does it locate the end of the
 * main area and hand both ends to CheckDefaultEfuseFormat, which reads the unused words one by
 * one. The outcome is a result code plus the EngineeringSample flag in the context.
 */
#include "patch/adapter/chip_tested.h"

#include "patch/autoload/record_kind.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/config_gates.h"
#include "patch/device/guarded_access.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_codec.h"
#include "patch/efuse/efuse_registers.h"
#include "patch/efuse/efuse_seek.h"

namespace {

// The production-test marker: a PLA record for this register with one data byte.
constexpr uint32_t kTestMarkerRegister = 0xE814;
constexpr uint8_t kMarkerTested = 1;
constexpr uint8_t kMarkerTestedAlternate = 2;
constexpr uint8_t kMarkerEngineeringSample = 3;

// The internal area's walks start here on byte chips (it begins later on DWORD chips).
constexpr uint16_t kInternalAreaBase = 192;

constexpr int32_t kDashIcCode = 12;

// The caller takes a result equal to the End-of-autoload position as "no such marker"; any other
// position means the record was found.
uint16_t SeekMarker(IoRequest* context, Adapter* adapter, uint8_t marker) {
  const auto start =
      static_cast<uint16_t>(context->Efuse.InternalEfuseSkipByte + kInternalAreaBase);
  return EfuseSeekGphyUphyAndEndOfOtp(context, adapter, RecordKind::PlaAccess, kTestMarkerRegister,
                                      &marker, 1, true, start);
}

// Returns 0 so that callers can pass it on as success; only the flag tells such a chip from a
// tested one.
uint32_t EngineeringSample(IoRequest* context) {
  Report(context, DBG_INFO, kColorDarkYellow, " - Engineering sample !!!\n");
  context->EngineeringSample = 1;
  return 0;
}

// Reads the eFuse word at even position `p` with the byte-mode read command; false when the
// command could not be given or did not complete.
bool ReadEfuseWord(IoRequest* context, Adapter* adapter, uint32_t p, uint32_t& w) {
  // Bit 0 of `p` is dropped and the word index lands at bit 16: p = 70 gives 70 << 15 = 0x230000,
  // which is index 35.
  const uint32_t command = kEfuseByteRead | ((p & 0xFE) << 15);
  if (WriteRegDword(context, adapter, REG_PLA, kEfuseCommandData, command) == 0) {
    return false;
  }
  // The read flag doubles as the busy flag: once it reads 0, `w` from that same read already holds
  // the data.
  for (uint32_t reads = 0; reads < kEfusePollReads; ++reads) {
    if (ReadRegDword(context, adapter, REG_PLA, kEfuseCommandData, w) == 0) {
      return false;
    }
    if ((w & kEfuseByteRead) == 0) {
      return true;
    }
  }
  Report(context, DBG_INFO, kColorRed, "EFuse read access flag not changed.\n");
  return false;
}

// True when the word at `p` is unused: its marker bit still reads 1.
bool MarkerBitIntact(uint32_t p, uint32_t w) {
  // Builds a 17-bit value with bit 23 of `w` placed above the low 16 bits. The marker's place in
  // it depends on the word index modulo 32, so p = 70 uses 35 & 0x1F = 3.
  const uint32_t x = (((w >> 23) & 1) << 16) | (w & 0xFFFF);
  return ((x >> EfuseMarkerPosition((p >> 1) & 0x1F)) & 1) != 0;
}

// Every even position from the one after `end` up to `bound` (not included).
bool ScanUnusedWords(IoRequest* context, Adapter* adapter, uint32_t end, uint32_t bound) {
  // Rounds up to even: 5 starts at 6, and 6 also starts at 6. A start at or past `bound` reads
  // nothing and passes.
  for (uint32_t p = (end + 1) & ~1u; p < bound; p += 2) {
    uint32_t w = 0;
    if (!ReadEfuseWord(context, adapter, p, w) || !MarkerBitIntact(p, w)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool CheckDefaultEfuseFormat(IoRequest* context, Adapter* adapter, uint32_t mainEnd,
                             uint32_t internalEnd) {
  if (context->Efuse.EfuseSkipMarker != 0) {
    Report(context, DBG_TRACE, 0, "Skip cmdDummyBitPos check...\n");
    return true;
  }
  PLAConfigEnable(context, adapter);
  const EfuseTable& efuse = context->Efuse;
  // The result is kept in a variable so that PLAConfigDisable also runs after a failed scan.
  const bool passed = ScanUnusedWords(context, adapter, mainEnd, efuse.EfuseAutoloadEnd) &&
                      ScanUnusedWords(context, adapter, internalEnd, efuse.EfuseTotalSize);
  PLAConfigDisable(context, adapter);
  return passed;
}

uint32_t CheckChipTested(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "CheckChipTested");
  if (adapter->Family == FAMILY_3480 && adapter->IcCode == kDashIcCode) {
    return 0;
  }
  const uint16_t end = EfuseSeekGphyUphyAndEndOfOtp(context, adapter, RecordKind::EndOfAutoload, 0,
                                                    nullptr, 0, true, kInternalAreaBase);
  const bool tested = SeekMarker(context, adapter, kMarkerTested) != end;
  const bool testedAlternate = SeekMarker(context, adapter, kMarkerTestedAlternate) != end;
  const bool sample = SeekMarker(context, adapter, kMarkerEngineeringSample) != end;
  // Tested first, so this marker wins over a tested marker on the same chip.
  if (sample) {
    return EngineeringSample(context);
  }
  if (tested || testedAlternate) {
    return 0;
  }
  const uint16_t mainEnd =
      EfuseSeekGphyUphyAndEndOfOtp(context, adapter, RecordKind::EndOfAutoload, 0, nullptr, 0,
                                   false, context->Efuse.EfuseSkipByte);
  if (CheckDefaultEfuseFormat(context, adapter, mainEnd, end)) {
    return EngineeringSample(context);
  }
  Report(context, DBG_ALWAYS, kColorRed, "Default Efuse Format Mismatch... !!!\n");
  Report(context, DBG_ALWAYS, kColorRed, "Please Contact %s NIC FAE.. !!!\n", context->BrandName);
  return E_PG_CHIP_NOT_TESTED;
}
