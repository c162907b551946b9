// Work the tool cannot do yet (a programming flow, a node-ID source, a storage check that has
// not been written): it says so and fails, so the adapter's record never claims success for
// work that was not done.
#ifndef PATCH_BASE_NOT_BUILT_H
#define PATCH_BASE_NOT_BUILT_H

#include <cstdint>

#include "patch/base/io_request.h"
#include "patch/base/result_codes.h"

inline constexpr uint32_t kNotBuiltResult = PG_FAILED;

// Reports "#<adapter> <what> is not built yet" (red, console and log); returns kNotBuiltResult.
uint32_t ReportNotBuilt(const IoRequest* context, const Adapter* adapter, const char* what);

// A run-wide command that is not built: reports `message` (red, console and log) and, under
// /log, its result line; returns kNotBuiltResult.
uint32_t ReportCommandNotBuilt(const IoRequest* context, const char* message);

#endif  // PATCH_BASE_NOT_BUILT_H
