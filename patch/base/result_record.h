// Result lines and the result record: the record appended to patch.log at the end of a run
// is what the GUI launcher reads to learn the outcome of each adapter.
#ifndef PATCH_BASE_RESULT_RECORD_H
#define PATCH_BASE_RESULT_RECORD_H

#include <cstdint>
#include <cstdio>
#include <span>

#include "patch/base/io_request.h"

inline constexpr const char* kLogFileName = "patch.log";
// Each record line is formatted into a buffer of this size.
inline constexpr size_t kRecordLineChars = 160;

// Prints the result line of `code`: yellow for success, bright red otherwise, always on the
// console, and into `logFile` when there is one. Codes without a text print nothing.
void PrintResult(uint32_t code, FILE* logFile, const char* brandName);

// Appends to `path` one line "\n#%02X Result = 0x%02X" per adapter index in [first, last)
// (just index 0 when the context found no adapter), then a line of asterisks. False when
// the file could not be opened (nothing written) or the writing failed.
bool WriteResultRecord(const IoRequest* context, std::span<const int32_t> results, uint32_t first,
                       uint32_t last, const char* path = kLogFileName);

#endif  // PATCH_BASE_RESULT_RECORD_H
