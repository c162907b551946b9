// patch-trace.jsonl in the working folder: at the end of a run, one record per selected
// adapter is appended, each line written whole and flushed to the disk. The file is never
// recreated or rewritten.
#ifndef PATCH_RUN_TRACE_FILE_H
#define PATCH_RUN_TRACE_FILE_H

#include <cstdint>
#include <span>
#include <string>

#include "patch/base/io_request.h"
#include "patch/trace/trace_record.h"

inline constexpr const char* kTraceFileName = "patch-trace.jsonl";

// What every record of a run shares, fixed when the run starts.
struct TraceRun {
  std::string runId;  // 32 hex digits, random
  int64_t startMs = 0;
  std::span<char* const> arguments;
};

TraceRun StartTraceRun(std::span<char* const> arguments);

// The record of adapter `i` (its final result in Results).
TraceRecord MakeTraceRecord(const IoRequest& context, const TraceRun& run, uint32_t i);

// Appends the records of adapters [first, last). A line that cannot be written is reported
// on the console and in the log with the system's message and the remaining lines are still
// tried; the run's results stay as they are. False when any line was not written.
bool WriteTraceRecords(IoRequest* context, const TraceRun& run, uint32_t first, uint32_t last,
                       const char* path = kTraceFileName);

#endif  // PATCH_RUN_TRACE_FILE_H
