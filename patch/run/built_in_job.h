// The job patch64 runs when it is started without arguments (as the GUI launcher starts
// it): program the eFuse of adapter 0 with the two U2 chip patches, write the result
// record, and skip the checks a factory station does not need.
#ifndef PATCH_RUN_BUILT_IN_JOB_H
#define PATCH_RUN_BUILT_IN_JOB_H

#include <array>

inline constexpr std::array<const char*, 12> kBuiltInArguments{
    "kvunicpg", "/efuse",   "/log",    "/#",      "0",        "/nchkct",
    "/nchkver", "/cfgnchg", "/nchkac", "/sptool", "/du2sphy", "/u2undev",
};

#endif  // PATCH_RUN_BUILT_IN_JOB_H
