// The print operations every message goes through. A message is shown when its level
// shares a bit with the context's DbgMsgLevel, or always when no context is given. Each
// call formats into its own buffer and writes with one call, so parallel threads may
// interleave whole messages but never tear one. Formatted text is written as it is, never
// used as a format again. A message too long for the buffer is cut (keeping its line end).
#ifndef PATCH_BASE_PRINT_H
#define PATCH_BASE_PRINT_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "patch/base/debug_levels.h"
#include "patch/base/io_request.h"
#include "platform/console.h"

#if defined(__MINGW32__)
// mingw-w64 formats with its own C99 printf (__USE_MINGW_ANSI_STDIO), not the system's.
#define KV_PRINTF(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#else
#define KV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#endif

// Room for one formatted message, terminating zero included.
inline constexpr size_t kMessageChars = 512;
// Written before the text by the tagged forms.
inline constexpr const char* kProgramTag = "KVUNicPG : ";

// True when a message of `level` is shown under `context` (always without context).
bool LevelEnabled(const IoRequest* context, uint32_t level);

// Console copies. The "A" form serves messages whose arguments are narrow text; on this
// system all text is UTF-8, so both forms behave alike.
void DbgPrint(const IoRequest* context, uint32_t level, const char* format, ...) KV_PRINTF(3, 4);
void DbgPrintTagged(const IoRequest* context, uint32_t level, const char* format, ...)
    KV_PRINTF(3, 4);
void DbgPrintA(const IoRequest* context, uint32_t level, const char* format, ...) KV_PRINTF(3, 4);

// Log copies to `file`; nothing when `file` is null. Flushed at once, so a run that is
// killed leaves a readable log.
void LogPrint(const IoRequest* context, uint32_t level, FILE* file, const char* format, ...)
    KV_PRINTF(4, 5);
void LogPrintTagged(const IoRequest* context, uint32_t level, FILE* file, const char* format, ...)
    KV_PRINTF(4, 5);
void LogPrintA(const IoRequest* context, uint32_t level, FILE* file, const char* format, ...)
    KV_PRINTF(4, 5);

// The paired message: console copy in `color` (0 keeps the normal colour, which is restored
// after a coloured message) and the same text at the same level into the context's log.
void Report(const IoRequest* context, uint32_t level, uint16_t color, const char* format, ...)
    KV_PRINTF(4, 5);

// Console copy only, in `color` (0: normal).
void ConsolePrint(const IoRequest* context, uint32_t level, uint16_t color, const char* format, ...)
    KV_PRINTF(4, 5);

// Formats into `buffer` (at most `size` - 1 characters); a text that does not fit is cut
// and keeps the line end its format asks for. Returns the length written.
size_t FormatMessage(char* buffer, size_t size, const char* format, va_list args) KV_PRINTF(3, 0);

// Formats into a caller buffer of 256 characters, cut when longer.
inline constexpr size_t kWideBufferChars = 256;
void FormatWide(char (&buffer)[kWideBufferChars], const char* format, ...) KV_PRINTF(2, 3);

// Dumps every byte of `context` at DBG_MEMDUMP, console and log.
void PrintMemoryDump(const IoRequest* context);

#endif  // PATCH_BASE_PRINT_H
