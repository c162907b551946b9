/*
 * Reads what a chip carries besides its type: packaging version, lot code and programming mark.
 * Tables keyed by IC code give the register address and the rule that turns its word into a
 * version, and the family decides whether the eFuse is read at all. ReadChipMarks runs the three
 * reads in turn and stops at the first error, so IcCode and Family must already be set in the
 * adapter.
 */
#include "patch/adapter/chip_marks.h"

#include "patch/adapter/product_model.h"
#include "patch/base/print.h"
#include "patch/device/config_gates.h"
#include "patch/device/guarded_access.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_access.h"

namespace {

constexpr uint16_t kStrapRegister = 0xDC00;      // PLA
constexpr uint16_t kStrapRegister3360 = 0xDC48;  // PLA

enum class PackagingRule : uint8_t {
  kBit3As1,     // bit 3 set: 1, clear: 4
  kBit3As5,     // bit 3 set: 5, clear: 4
  kHighBits,    // bit 7: 4, bit 6: 3, bit 5: 2, none of them: 5
  kFieldBits31  // (value >> 1) & 7: 2 gives 7, 3 gives 8, else 0; the field is the PCRID
};

struct PackagingRow {
  int32_t firstIc;
  int32_t lastIc;
  uint16_t address;
  PackagingRule rule;
};

// Both ends of a range belong to it. An IC code outside the ranges, such as 12, gets version 0 and
// PCRID 0 without a register read.
constexpr PackagingRow kPackagingRows[] = {
    {3, 5, kStrapRegister, PackagingRule::kBit3As1},
    {6, 9, kStrapRegister, PackagingRule::kBit3As5},
    {10, 11, kStrapRegister, PackagingRule::kHighBits},
    {13, 14, kStrapRegister3360, PackagingRule::kFieldBits31},
};

struct BitVersion {
  uint16_t bits;  // a mask (kHighBits) or a field value (kFieldBits31)
  uint8_t version;
};
// Searched from the highest bit down, so 0xC0 gives version 4 and not 3.
constexpr BitVersion kHighBitVersions[] = {{0x80, 4}, {0x40, 3}, {0x20, 2}};
constexpr uint8_t kHighBitsNone = 5;
constexpr BitVersion kFieldVersions[] = {{2, 7}, {3, 8}};

struct Packaging {
  uint8_t version;
  uint32_t pcrid;
};

// Three of the rules keep the whole word as the PCRID. With kFieldBits31 a word of 0x0004 gives
// the field 2, hence version 7 and PCRID 2.
Packaging DecodePackaging(PackagingRule rule, uint16_t r) {
  switch (rule) {
    case PackagingRule::kBit3As1:
      return {static_cast<uint8_t>((r & 0x08) != 0 ? 1 : 4), r};
    case PackagingRule::kBit3As5:
      return {static_cast<uint8_t>((r & 0x08) != 0 ? 5 : 4), r};
    case PackagingRule::kHighBits:
      for (const BitVersion& row : kHighBitVersions) {
        if ((r & row.bits) != 0) {
          return {row.version, r};
        }
      }
      return {kHighBitsNone, r};
    case PackagingRule::kFieldBits31: {
      const uint16_t s = (r >> 1) & 7;
      for (const BitVersion& row : kFieldVersions) {
        if (row.bits == s) {
          return {row.version, s};
        }
      }
      // An unlisted field value still goes into the PCRID, beside version 0.
      return {0, s};
    }
  }
  return {0, 0};
}

const PackagingRow* PackagingRowOf(int32_t icCode) {
  for (const PackagingRow& row : kPackagingRows) {
    if (icCode >= row.firstIc && icCode <= row.lastIc) {
      return &row;
    }
  }
  return nullptr;
}

// Where the 12-byte lot code lies (USB space); 0 for chips without one.
uint16_t LotCodeAddress(int32_t icCode) {
  switch (icCode) {
    case 8:
    case 9:
      return 0xC026;
    case 10:
    case 11:
      return 0xC02C;
    case 13:
    case 14:
      return 0xC048;
    default:
      return 0;
  }
}

// The write counter's bytes, highest first: each programming run burns the next bit.
constexpr uint16_t kCounterBytes[] = {191, 190};

uint32_t ReadMarkBit(IoRequest* context, Adapter* adapter, uint8_t& markBit) {
  markBit = kNoMarkBit;
  for (uint8_t k = 0; k < 2; ++k) {
    uint8_t value = 0;
    // On a read error markBit is still kNoMarkBit, and ReadEfuseMark stores that along with
    // returning the code.
    if (const uint32_t code = EFuseRead(context, adapter, kCounterBytes[k], value)) {
      return code;
    }
    if (value != 0) {
      uint8_t bit = 0;
      // Ends within the byte because value is not zero here.
      while ((value & (1u << bit)) == 0) {
        ++bit;
      }
      // Byte 191 covers marks 0 to 7 and byte 190 marks 8 to 15: a zero in 191 and 0x80 in 190
      // give 8 + 7 = 15.
      markBit = static_cast<uint8_t>(8 * k + bit);
      return 0;
    }
  }
  return 0;
}

uint32_t ReadEfuseMark(IoRequest* context, Adapter* adapter) {
  if (adapter->Family != FAMILY_3320 && adapter->Family != FAMILY_3330) {
    adapter->EfuseMarkBit = kNoMarkBit;
    return 0;
  }
  PLAConfigEnable(context, adapter);
  const uint32_t skipMarker = context->Efuse.EfuseSkipMarker;
  context->Efuse.EfuseSkipMarker = 0;
  uint8_t markBit = kNoMarkBit;
  // The code is kept rather than returned at once, so that the gate is closed and the skip marker
  // restored after a failed read as well.
  const uint32_t code = ReadMarkBit(context, adapter, markBit);
  adapter->EfuseMarkBit = markBit;
  PLAConfigDisable(context, adapter);
  context->Efuse.EfuseSkipMarker = skipMarker;
  return code;
}

}  // namespace

uint32_t GetChipPackeging(IoRequest* context, Adapter* adapter, uint8_t& version) {
  Report(context, DBG_TRACE, 0, "GetChipPackeging...\n");
  Packaging packaging{0, 0};
  if (const PackagingRow* row = PackagingRowOf(adapter->IcCode)) {
    uint16_t r = 0;
    // ReadRegWord returns 0 on failure. The function then leaves before writing the version or
    // PCRID, so the adapter and `version` keep their earlier values.
    if (ReadRegWord(context, adapter, REG_PLA, row->address, r) == 0) {
      Report(context, DBG_TRACE, 0, "#%d GetChipPackeging failed!!!\n", adapter->NicIndex);
      return kIdentifyRegisterFailed;
    }
    packaging = DecodePackaging(row->rule, r);
  }
  adapter->ChipPackagingVer = packaging.version;
  adapter->PCRID = packaging.pcrid;
  version = packaging.version;
  Report(context, DBG_TRACE, 0, " ChipPackagingVer = %X\n", packaging.version);
  Report(context, DBG_TRACE, 0, " PCRID = %X\n", packaging.pcrid);
  return 0;
}

uint32_t ReadChipMarks(IoRequest* context, Adapter* adapter) {
  uint8_t version = 0;
  if (const uint32_t code = GetChipPackeging(context, adapter, version)) {
    return code;
  }
  // Address 0 means the chip has no lot code; LotCode is then left as it was.
  if (const uint16_t address = LotCodeAddress(adapter->IcCode); address != 0) {
    if (ReadRegs(context, adapter, REG_USB, address, adapter->LotCode.data(),
                 static_cast<uint16_t>(adapter->LotCode.size())) == 0) {
      return kIdentifyRegisterFailed;
    }
  }
  return ReadEfuseMark(context, adapter);
}
