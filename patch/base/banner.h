// The banner printed at the start of every run (console only).
#ifndef PATCH_BASE_BANNER_H
#define PATCH_BASE_BANNER_H

#include "patch/base/io_request.h"

inline constexpr const char* kProgramVersion = "2.0.10.4";
inline constexpr const char* kBuildDate = "03/18/2019";

void PrintBanner(const IoRequest* context);

#endif  // PATCH_BASE_BANNER_H
