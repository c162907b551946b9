/*
 * Appends one encoded record to an eFuse area and retries at a new place when programming fails.
 * Each pass of WriteEfuseRecord seeks the end of the written data, stages the record with the
 * padding that position needs, checks alignment and room, and programs it from EfuseRecordBuf.
 * After a failure the spoilt bytes are burnt to zero and the loop starts again, until the retry
 * budget is used up or the device is lost. Chips without DWORD access are handled byte by byte,
 * the others in steps of four.
 */
#include "patch/efuse/efuse_record_write.h"

#include <algorithm>

#include "patch/autoload/record_space.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_dword_access.h"
#include "patch/efuse/efuse_seek.h"

namespace {

bool ByteChip(const IoRequest* context) {
  return context->Efuse.EfuseDwordAccess == 0;
}

bool Family3320IcCode3(const Adapter* adapter) {
  return adapter->Family == FAMILY_3320 && adapter->IcCode == 3;
}

uint32_t LittleEndianDword(const uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void ReportRed(const IoRequest* context, const char* text) {
  Report(context, DBG_INFO, kColorRed, "%s", text);
}

}  // namespace

ContentArea EfuseWriteArea(const IoRequest* context, EfuseArea area) {
  return EfuseSeekArea(context, area == EFUSE_INTERNAL_AREA);
}

// The main area is sought from the last known end, the internal area from its first position.
uint32_t EfuseWriteStart(const IoRequest* context, EfuseArea area) {
  return area == EFUSE_MAIN_AREA ? context->Efuse.EfuseLastEndByte
                                 : EfuseWriteArea(context, area).first;
}

uint32_t EfuseAreaEnd(IoRequest* context, Adapter* adapter, EfuseArea area) {
  return EfuseSeekGphyUphyAndEndOfOtp(context, adapter, RecordKind::EndOfAutoload, 0, nullptr, 1,
                                      area == EFUSE_INTERNAL_AREA,
                                      static_cast<uint16_t>(EfuseWriteStart(context, area)));
}

// Returns the staged length, padding included, so `out` needs room for more than `record.size`.
// The padding depends on `position`, so a staged record is valid for that position only.
uint32_t StageEfuseRecord(const IoRequest* context, const Adapter* adapter, RecordKind kind,
                          uint32_t position, const EncodedRecord& record, uint8_t* out) {
  uint32_t n = 0;
  const bool byteChip = ByteChip(context);
  if (byteChip && kind == RecordKind::UsbAccess && Family3320IcCode3(adapter) &&
      position % 2 == 0) {
    // At position 6 the zero goes to 6 and the record starts at 7; at position 7 nothing is added.
    out[n++] = 0x00;  // USB records of this chip start at odd positions
  }
  const bool uphy20On3320 = kind == RecordKind::Uphy20Access && adapter->Family == FAMILY_3320;
  if (byteChip && uphy20On3320) {
    for (uint32_t k = Uphy20PaddingOn3320(position + n); k > 0; --k) {
      out[n++] = 0x00;
    }
  }
  std::copy_n(record.bytes.begin(), record.size, out + n);
  n += record.size;
  if (byteChip && uphy20On3320 && adapter->IcCode == 3) {
    // This zero follows the record and counts in the length, so it is programmed and needs room
    // too.
    out[n++] = 0x00;
  }
  // DWORD chips take whole DWORDs only: a 6-byte record is filled up to 8.
  while (!byteChip && n % 4 != 0) {
    out[n++] = 0x00;
  }
  return n;
}

// The data comes from EfuseRecordBuf, which the caller must fill first. On DWORD chips `length`
// must be a multiple of 4, as StageEfuseRecord makes it, because each step takes four bytes.
// `failedOffset` is set only on failure, to the start of the failed step: 4 when the second DWORD
// fails.
uint32_t ProgramEfuseBytes(IoRequest* context, Adapter* adapter, uint32_t position, uint32_t length,
                           uint32_t& failedOffset) {
  const uint8_t* bytes = context->Efuse.EfuseRecordBuf.data();
  const uint32_t step = ByteChip(context) ? 1 : 4;
  for (uint32_t k = 0; k < length; k += step) {
    const auto at = static_cast<uint16_t>(position + k);
    const uint32_t code = step == 1
                              ? EFuseWrite(context, adapter, at, bytes[k])
                              : EFuseWriteDword(context, adapter, at, LittleEndianDword(bytes + k));
    if (code != 0) {
      failedOffset = k;
      return code;
    }
  }
  return 0;
}

void StartEfuseRetry(IoRequest* context) {
  ++context->Efuse.EfuseRetryCount;
  Report(context, DBG_INFO, 0, "Do Efuse erase...\n");
  // The buffer is cleared here, so the next attempt has to stage and copy the record again.
  context->Efuse.EfuseRecordBuf.fill(0);
}

uint32_t EndEfuseRetry(IoRequest* context) {
  EfuseTable& efuse = context->Efuse;
  // The count already includes the current failure, so a budget of 3 would allow three retries and
  // give up on the fourth failure.
  if (efuse.EfuseRetryCount > kEfuseRetryBudget) {
    ReportRed(context, "Write Efuse Failed !!! retry times exceed\n");
    efuse.EfuseIoErr |= EFUSE_IO_ERR_RECOVERY_COUNT_EXCEED;
    return E_PG_EFUSE_RETRY_EXCEED;
  }
  Report(context, DBG_INFO, 0, "Write Efuse Failed !!! retry %d-times start...\n",
         efuse.EfuseRetryCount);
  efuse.EfuseIoErr |= EFUSE_IO_ERR_RECOVERY;
  return 0;
}

uint32_t BurnOutEfuseRecord(IoRequest* context, Adapter* adapter, uint32_t position,
                            uint32_t length, uint32_t failedOffset) {
  bool failed = false;
  if (ByteChip(context)) {
    // A byte chip voids the full staged length, including bytes that were not reached. Zero can go
    // over whatever is there, since a burn only clears bits.
    for (uint32_t k = 0; k < length && !failed; ++k) {
      failed = EFuseWrite(context, adapter, static_cast<uint16_t>(position + k), 0x00) != 0;
    }
  } else {
    const uint32_t block1 = context->Efuse.EfuseBlock1StartPos + position;
    // Stops with the DWORD that failed: a `failedOffset` of 8 voids offsets 0, 4 and 8.
    for (uint32_t k = 0; k <= failedOffset && !failed; k += 4) {
      failed = EFuseWriteDword(context, adapter, static_cast<uint16_t>(block1 + k), 0) != 0;
    }
  }
  if (failed) {
    ReportRed(context, "Erase Efuse Failed !!!\n");
    return E_PG_EFUSE_ERASE_FAIL;
  }
  return 0;
}

uint32_t WriteEfuseRecord(IoRequest* context, Adapter* adapter, const EfuseWriterTexts& texts,
                          RecordKind kind, const EncodedRecord& record, EfuseArea area) {
  // Refused before the eFuse is touched, and without a report.
  if (context->HwSuppOtpVer == 0) {
    return PG_FAILED;
  }
  const uint32_t limit = EfuseWriteArea(context, area).last;
  uint8_t staged[kEfuseRecordBufBytes] = {};
  for (;;) {
    // Sought anew on each pass, because padding, alignment and room all depend on where the record
    // will start.
    const uint32_t position = EfuseAreaEnd(context, adapter, area);
    // Also keeps the subtraction in the room check below from wrapping.
    if (position > limit) {
      ReportRed(context, texts.full);
      return E_PG_EFUSE_FULL;
    }
    const uint32_t length = StageEfuseRecord(context, adapter, kind, position, record, staged);
    if (CheckEfuseAlign(context, adapter, position, length) != 0) {
      ReportRed(context, texts.alignment);
      return E_PG_EFUSE_NOT_DW_ALIGN;
    }
    // The limit itself is not written: with the limit at 128 and the position at 124, 4 bytes fit
    // and 5 do not.
    if (limit - position < length) {
      ReportRed(context, texts.doesNotFit);
      return E_PG_EFUSE_FULL;
    }
    // Filled only after the checks, so a record refused on the first pass leaves the buffer as it
    // was.
    context->Efuse.EfuseRecordBuf.fill(0);
    std::copy_n(staged, length, context->Efuse.EfuseRecordBuf.begin());
    uint32_t failedOffset = 0;
    if (ProgramEfuseBytes(context, adapter, position, length, failedOffset) == 0) {
      return 0;
    }
    ReportRed(context, texts.dataError);
    // With the device lost, neither voiding nor a retry could reach the eFuse, so the retry count
    // is left as it is.
    if (context->Efuse.EfuseDeviceLost != 0) {
      return E_PG_EFUSE_WRITE;
    }
    StartEfuseRetry(context);
    // Voiding comes before the budget check, so the last failed attempt is burnt to zero too, even
    // though no retry follows.
    if (const uint32_t code =
            BurnOutEfuseRecord(context, adapter, position, length, failedOffset)) {
      return code;
    }
    if (const uint32_t code = EndEfuseRetry(context)) {
      return code;
    }
  }
}
