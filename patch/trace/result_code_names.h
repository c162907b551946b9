// The name of each result code as the tool's documentation writes it ("E_PG_EFUSE_WRITE"), for
// records that a program reads.
#ifndef PATCH_TRACE_RESULT_CODE_NAMES_H
#define PATCH_TRACE_RESULT_CODE_NAMES_H

#include <cstdint>

// The code's name, or "UNKNOWN" for a number that is no result code.
const char* PgResultName(uint32_t code);

#endif  // PATCH_TRACE_RESULT_CODE_NAMES_H
