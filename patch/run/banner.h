// The banner printed at the start of every run (console only).
#ifndef PATCH_RUN_BANNER_H
#define PATCH_RUN_BANNER_H

#include "patch/run/io_request.h"

inline constexpr const char* kProgramVersion = "2.0.10.4";
inline constexpr const char* kBuildDate = "03/18/2019";

void PrintBanner(const IoRequest* context);

#endif  // PATCH_RUN_BANNER_H
