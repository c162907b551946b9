/*
 * Keeps an error status byte and a write count in the eFuse itself, and prints them. Both records
 * only ever clear bits, since a burnt fuse cannot go back to 1. Chips with DWORD access or with
 * HwSuppOtpVer 0 have neither record, and the calls then do nothing. The updating calls pass on
 * read and write failures, while the printing ones just stop.
 */
#include "patch/efuse/efuse_housekeeping.h"

#include "patch/base/print.h"
#include "patch/device/op_trace.h"
#include "patch/efuse/efuse_access.h"

namespace {

// Two count bytes with eight bits each, one bit per step.
constexpr uint32_t kWriteCountSteps = 16;

// Ties a flag in EfuseIoErr to the status bit burnt to 0 for it; `name` is printed when that bit
// reads 0.
struct IoErrBit {
  uint32_t flag;
  uint8_t bit;
  const char* name;
};
constexpr IoErrBit kIoErrBits[] = {
    {EFUSE_IO_ERR_PRE_READ, 0x01, "EFUSE_IO_ERR_PRE_READ "},
    {EFUSE_IO_ERR_RECOVERY, 0x02, "EFUSE_IO_ERR_RECOVERY "},
    {EFUSE_IO_ERR_RECOVERY_COUNT_EXCEED, 0x04, "EFUSE_IO_ERR_RECOVERY_COUNT_EXCEED "},
};

bool HasHousekeeping(const IoRequest* context) {
  return context->Efuse.EfuseDwordAccess == 0 && context->HwSuppOtpVer != 0;
}

// The lowest set bit of `value`, or 8 when none is.
uint32_t LowestSetBit(uint8_t value) {
  for (uint32_t bit = 0; bit < 8; ++bit) {
    if ((value & (1u << bit)) != 0) {
      return bit;
    }
  }
  return 8;
}

}  // namespace

// Without an internal area, a total of 0x200 bytes puts it at 0x1FD, just below the two count
// bytes.
uint16_t EfuseStatusBytePosition(const IoRequest* context) {
  const EfuseTable& e = context->Efuse;
  return static_cast<uint16_t>(e.HwSuppInternalEfuseVer != 0 ? e.EfuseAutoloadEnd + 3
                                                             : e.EfuseTotalSize - 3);
}

// The count starts in the higher byte and goes on in the one below: 0x1FF, then 0x1FE for a total
// of 0x200.
uint16_t EfuseWriteCountPosition(const IoRequest* context, uint32_t which) {
  const EfuseTable& e = context->Efuse;
  const uint32_t offset = which == 0 ? 0 : 1;
  return static_cast<uint16_t>(e.HwSuppInternalEfuseVer != 0 ? e.EfuseAutoloadEnd + 5 - offset
                                                             : e.EfuseTotalSize - 1 - offset);
}

uint32_t WrEfuseIoErrToNic(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "WrEfuseIoErrToNic");
  if (!HasHousekeeping(context)) {
    return 0;
  }
  const uint16_t position = EfuseStatusBytePosition(context);
  uint8_t status = 0;
  if (const uint32_t code = EFuseRead(context, adapter, position, status)) {
    return code;
  }
  // Starting from the present status keeps errors burnt earlier: 0xFE with the recovery flag
  // becomes 0xFC. An unchanged byte is not written again.
  uint8_t burnt = status;
  for (const IoErrBit& b : kIoErrBits) {
    if ((context->Efuse.EfuseIoErr & b.flag) != 0) {
      burnt = static_cast<uint8_t>(burnt & ~b.bit);
    }
  }
  return burnt == status ? 0 : EFuseWrite(context, adapter, position, burnt);
}

// Burns the lowest set bit of the first byte that still has one: 0xFC becomes 0xF8. Once both
// bytes are 0, nothing is written and the result is still 0.
uint32_t CountEfuseWritingNum(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "CountEfuseWritingNum");
  if (!HasHousekeeping(context)) {
    return 0;
  }
  for (uint32_t which = 0; which < 2; ++which) {
    const uint16_t position = EfuseWriteCountPosition(context, which);
    uint8_t count = 0;
    if (const uint32_t code = EFuseRead(context, adapter, position, count)) {
      return code;
    }
    const uint32_t bit = LowestSetBit(count);
    if (bit < 8) {
      return EFuseWrite(context, adapter, position, static_cast<uint8_t>(count & ~(1u << bit)));
    }
  }
  return 0;  // all steps used
}

void ShowEfuseIoErr(IoRequest* context, Adapter* adapter) {
  if (!HasHousekeeping(context) || context->Flags.ShowErrorStatus == 0) {
    return;
  }
  uint8_t status = 0;
  if (EFuseRead(context, adapter, EfuseStatusBytePosition(context), status) != 0) {
    return;
  }
  Report(context, DBG_ALWAYS, 0, "Error Status = \n");
  if (status == 0xFF) {
    Report(context, DBG_ALWAYS, 0, "Normal ");
  }
  for (const IoErrBit& b : kIoErrBits) {
    if ((status & b.bit) == 0) {
      Report(context, DBG_ALWAYS, 0, "%s", b.name);
    }
  }
  Report(context, DBG_ALWAYS, 0, "\n");
}

void ShowEfuseWriteCount(IoRequest* context, Adapter* adapter) {
  if (!HasHousekeeping(context)) {
    return;
  }
  for (uint32_t which = 0; which < 2; ++which) {
    uint8_t count = 0;
    if (EFuseRead(context, adapter, EfuseWriteCountPosition(context, which), count) != 0) {
      return;
    }
    // Bits are used up from the bottom, so the lowest set bit equals the steps used in this byte:
    // 0x00 followed by 0xF8 gives 8 + 3 = 11.
    const uint32_t bit = LowestSetBit(count);
    if (bit < 8) {
      Report(context, DBG_INFO, 0, "EFuse Write Count = %d\n", 8 * which + bit);
      return;
    }
  }
  Report(context, DBG_INFO, 0, "EFuse Write Count = More than %d\n", kWriteCountSteps);
}
