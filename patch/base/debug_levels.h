// Message levels: a message is shown when its level shares a bit with the run's mask.
#ifndef PATCH_BASE_DEBUG_LEVELS_H
#define PATCH_BASE_DEBUG_LEVELS_H

#include <cstdint>

inline constexpr uint32_t DBG_RESULT = 0x02;
inline constexpr uint32_t DBG_TRACE = 0x08;
inline constexpr uint32_t DBG_INFO = 0x10;
inline constexpr uint32_t DBG_NOTICE = 0x20;
inline constexpr uint32_t DBG_MEMDUMP = 0x40;
inline constexpr uint32_t DBG_DEVICE = 0x80;
inline constexpr uint32_t DBG_ALWAYS = 0xFFFFFFFF;

// The mask of a new run context.
inline constexpr uint32_t kDefaultDbgMsgLevel = DBG_NOTICE;

#endif  // PATCH_BASE_DEBUG_LEVELS_H
