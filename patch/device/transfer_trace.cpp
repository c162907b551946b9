/*
 * Prints a register transfer as a header, a hex dump and a status line. The lines go out at
 * DBG_ALWAYS, so the filtering is left to the caller, which asks TransferReported first.
 */
#include "patch/device/transfer_trace.h"

#include <cstdio>

#include "patch/base/print.h"

namespace {

constexpr uint32_t kBytesPerLine = 16;

// The data bytes as " %2.2X" each, with a line end after every byte whose position is a
// non-zero multiple of 16; one message per line so that long dumps are never cut.
void ReportBytes(const IoRequest* context, const uint8_t* data, uint16_t length) {
  // The first line holds 17 bytes, positions 0 to 16, at three characters each: 51, plus the line
  // end and the terminator snprintf writes.
  char line[(kBytesPerLine + 1) * 3 + 2];
  size_t used = 0;
  for (uint32_t i = 0; i < length; ++i) {
    used += static_cast<size_t>(std::snprintf(line + used, sizeof line - used, " %2.2X", data[i]));
    if (i != 0 && i % kBytesPerLine == 0) {
      line[used++] = '\n';
      // The line end has overwritten the terminator, so the length is passed as a precision.
      Report(context, DBG_ALWAYS, 0, "%.*s", static_cast<int>(used), line);
      used = 0;
    }
  }
  if (used != 0) {
    Report(context, DBG_ALWAYS, 0, "%.*s", static_cast<int>(used), line);
  }
}

}  // namespace

bool TransferReported(const IoRequest* context, uint32_t status) {
  return status == 0 || (context->DbgMsgLevel & DBG_DEVICE) != 0;
}

void ReportTransfer(const IoRequest* context, const Adapter* adapter, const TransferReport& r) {
  Report(context, DBG_ALWAYS, 0, "#%d %s Type = %X, Len = %X, address = %X, Value = \n",
         adapter->NicIndex, r.operation, r.space, r.length, r.address);
  ReportBytes(context, r.data, r.length);
  // A skipped failure prints status 0 whatever `status` holds.
  if (r.skipped) {
    Report(context, DBG_ALWAYS, 0, "--- Status = %x(skipped) ---\n", 0u);
  } else {
    Report(context, DBG_ALWAYS, 0, "--- Status = %x ---\n", r.status);
  }
}

void ReportTransferRetry(const IoRequest* context, const Adapter* adapter, const char* operation,
                         uint32_t attempt) {
  // The two copies differ by one blank, so they are sent separately.
  ConsolePrint(context, DBG_ALWAYS, 0, "#%d %s Rety %d times!!! \n", adapter->NicIndex, operation,
               attempt);
  LogPrint(context, DBG_ALWAYS, context->LogFile, "#%d %s Rety %d times!!!\n", adapter->NicIndex,
           operation, attempt);
}
