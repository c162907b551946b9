// The common write loop of the eFuse record writers: find the end of the area's data, stage
// the record with its padding, check alignment and room, burn it, and on a failed burn burn
// the damaged record out and start again behind it, within the run's retry budget.
#ifndef PATCH_EFUSE_EFUSE_RECORD_WRITE_H
#define PATCH_EFUSE_EFUSE_RECORD_WRITE_H

#include <cstdint>

#include "patch/autoload/content_walk.h"
#include "patch/autoload/record_layout.h"
#include "patch/base/io_request.h"
#include "patch/efuse/efuse_writers.h"

// A writer's own four failure messages.
struct EfuseWriterTexts {
  const char* full;
  const char* doesNotFit;
  const char* alignment;
  const char* dataError;
};

// Failed record writes the run tolerates; the next one ends it.
inline constexpr uint8_t kEfuseRetryBudget = 3;

// The bounds of `area`: where the walk starts (the main area from EfuseLastEndByte) and the
// limit byte E that records end before.
ContentArea EfuseWriteArea(const IoRequest* context, EfuseArea area);
uint32_t EfuseWriteStart(const IoRequest* context, EfuseArea area);

// The end of the written data of `area`, sought from its start.
uint32_t EfuseAreaEnd(IoRequest* context, Adapter* adapter, EfuseArea area);

// Bytes programmed for `record` at `position`: 0x00 bytes before it where the chip wants the
// record aligned, the record, and 0x00 padding behind it. Returns the count; `out` holds at
// least kEfuseRecordBufBytes bytes.
uint32_t StageEfuseRecord(const IoRequest* context, const Adapter* adapter, RecordKind kind,
                          uint32_t position, const EncodedRecord& record, uint8_t* out);

// Appends `record` (of `kind`) to `area` with the loop above. 0 or a PgResult code.
uint32_t WriteEfuseRecord(IoRequest* context, Adapter* adapter, const EfuseWriterTexts& texts,
                          RecordKind kind, const EncodedRecord& record, EfuseArea area);

// One failed record write more: counted and reported before the burn-out ...
void StartEfuseRetry(IoRequest* context);
// ... and after it: E_PG_EFUSE_RETRY_EXCEED when the budget is spent, else 0 and the retry
// is announced. Shared with the split USB write.
uint32_t EndEfuseRetry(IoRequest* context);

// Burns the `length` staged bytes at `position` to 0x00 (byte chips) or cancels the DWORDs
// up to and including the one at `failedOffset` in block 1 (DWORD chips). 0 or
// E_PG_EFUSE_ERASE_FAIL (reported).
uint32_t BurnOutEfuseRecord(IoRequest* context, Adapter* adapter, uint32_t position,
                            uint32_t length, uint32_t failedOffset);

// Programs `length` bytes of EfuseRecordBuf at `position`; 0 or the first failure's code,
// with the offset of the failing byte or DWORD in `failedOffset`.
uint32_t ProgramEfuseBytes(IoRequest* context, Adapter* adapter, uint32_t position, uint32_t length,
                           uint32_t& failedOffset);

#endif  // PATCH_EFUSE_EFUSE_RECORD_WRITE_H
