// Versions of this tool that are written into chip content and CFG files and checked
// against them: the configuration version (written "1.019" in CFG files) and the
// programming ("PG") version 2.10.
#ifndef PATCH_BASE_TOOL_VERSION_H
#define PATCH_BASE_TOOL_VERSION_H

#include <cstdint>

inline constexpr uint32_t kPgCfgVersion = 1019;
inline constexpr uint32_t kPgVersionMajor = 2;
inline constexpr uint32_t kPgVersionMinor = 10;

#endif  // PATCH_BASE_TOOL_VERSION_H
