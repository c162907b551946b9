/*
 * Formats printf-style messages and writes them to the console, to a log file or to both, provided
 * the context's message mask lets their level through. The DbgPrint and LogPrint functions only
 * unpack their arguments. ConsoleV and LogV check the level, FormatInto builds the whole text in a
 * local buffer, and ConsoleOut or LogOut writes it in one go. Report formats once and sends the
 * same text both ways. A message too long for the buffer is cut, not split.
 */
#include "patch/base/print.h"

#include <cinttypes>
#include <cstring>
#include <string_view>

namespace {

// One message: the optional tag and the formatted text, in storage of its own.
struct Message {
  // Left uninitialised: only the first `length` characters are meaningful.
  char text[kMessageChars];
  size_t length = 0;
};

// Capping the tag at kMessageChars - 1 leaves at least one byte for FormatMessage, which needs it
// for the terminating zero. The total length therefore stays below kMessageChars.
void FormatInto(Message& message, const char* tag, const char* format, va_list args) {
  size_t tagLength = 0;
  if (tag != nullptr) {
    tagLength = std::min(std::strlen(tag), kMessageChars - 1);
    std::memcpy(message.text, tag, tagLength);
  }
  message.length =
      tagLength + FormatMessage(message.text + tagLength, kMessageChars - tagLength, format, args);
}

void ConsoleOut(const Message& message, uint16_t color) {
  std::string_view text(message.text, message.length);
  // Colour 0 stands for plain output.
  if (color != 0) {
    ConsoleWriteColored(color, text);
  } else {
    ConsoleWrite(text);
  }
}

void LogOut(FILE* file, const Message& message) {
  // Held across write and flush so that no other thread's text gets between them.
#if defined(_WIN32)
  _lock_file(file);  // recursive: the locking calls inside take it again
  std::fwrite(message.text, 1, message.length, file);
  std::fflush(file);
  _unlock_file(file);
#else
  flockfile(file);
  fwrite_unlocked(message.text, 1, message.length, file);
  // Flushing after each message keeps the log complete up to the last message if the run ends
  // abruptly. The unlocked calls are allowed because this thread already holds the file's lock.
  fflush_unlocked(file);
  funlockfile(file);
#endif
}

void ConsoleV(const IoRequest* context, uint32_t level, uint16_t color, const char* tag,
              const char* format, va_list args) KV_PRINTF(5, 0);
void ConsoleV(const IoRequest* context, uint32_t level, uint16_t color, const char* tag,
              const char* format, va_list args) {
  // Checked before formatting, so a masked message costs almost nothing.
  if (!LevelEnabled(context, level)) {
    return;
  }
  Message message;
  FormatInto(message, tag, format, args);
  ConsoleOut(message, color);
}

void LogV(const IoRequest* context, uint32_t level, FILE* file, const char* tag, const char* format,
          va_list args) KV_PRINTF(5, 0);
void LogV(const IoRequest* context, uint32_t level, FILE* file, const char* tag, const char* format,
          va_list args) {
  // A missing log is not an error; the message is simply dropped.
  if (file == nullptr || !LevelEnabled(context, level)) {
    return;
  }
  Message message;
  FormatInto(message, tag, format, args);
  LogOut(file, message);
}

}  // namespace

// One common bit is enough. Without a context there is no mask, and every message passes.
bool LevelEnabled(const IoRequest* context, uint32_t level) {
  return context == nullptr || (context->DbgMsgLevel & level) != 0;
}

// Returns the characters actually stored, without the terminating zero, where vsnprintf returns
// the length it wanted. With a size of 8 and the format "abcdefghi\n", vsnprintf wants 10 and
// stores "abcdefg"; the result is 7 and the last character is replaced, giving "abcdef\n".
size_t FormatMessage(char* buffer, size_t size, const char* format, va_list args) {
  if (size == 0) {
    return 0;
  }
  int wanted = std::vsnprintf(buffer, size, format, args);
  // On a formatting error the buffer becomes an empty string, so callers never write undefined
  // contents.
  if (wanted < 0) {
    buffer[0] = '\0';
    return 0;
  }
  size_t length = static_cast<size_t>(wanted);
  if (length < size) {
    return length;
  }
  // Cut: keep the line end so that the next message starts on its own line.
  length = size - 1;
  // Looks at the format, not at the finished text, so a line end that came in through an argument
  // is not restored.
  size_t formatLength = std::strlen(format);
  if (length > 0 && formatLength > 0 && format[formatLength - 1] == '\n') {
    buffer[length - 1] = '\n';
  }
  return length;
}

void DbgPrint(const IoRequest* context, uint32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ConsoleV(context, level, 0, nullptr, format, args);
  va_end(args);
}

void DbgPrintTagged(const IoRequest* context, uint32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ConsoleV(context, level, 0, kProgramTag, format, args);
  va_end(args);
}

void DbgPrintA(const IoRequest* context, uint32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ConsoleV(context, level, 0, nullptr, format, args);
  va_end(args);
}

void LogPrint(const IoRequest* context, uint32_t level, FILE* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(context, level, file, nullptr, format, args);
  va_end(args);
}

void LogPrintTagged(const IoRequest* context, uint32_t level, FILE* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(context, level, file, kProgramTag, format, args);
  va_end(args);
}

void LogPrintA(const IoRequest* context, uint32_t level, FILE* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(context, level, file, nullptr, format, args);
  va_end(args);
}

void Report(const IoRequest* context, uint32_t level, uint16_t color, const char* format, ...) {
  if (!LevelEnabled(context, level)) {
    return;
  }
  Message message;
  va_list args;
  va_start(args, format);
  // Formatting once also avoids walking the argument list twice, which would need a va_copy.
  FormatInto(message, nullptr, format, args);
  va_end(args);
  ConsoleOut(message, color);
  // Without a context there is no log to write to, and the message goes to the console only.
  if (context != nullptr && context->LogFile != nullptr) {
    LogOut(context->LogFile, message);
  }
}

void ConsolePrint(const IoRequest* context, uint32_t level, uint16_t color, const char* format,
                  ...) {
  va_list args;
  va_start(args, format);
  ConsoleV(context, level, color, nullptr, format, args);
  va_end(args);
}

// Taking the array by reference fixes its size at compile time, so a buffer of another size does
// not compile.
void FormatWide(char (&buffer)[kWideBufferChars], const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatMessage(buffer, kWideBufferChars, format, args);
  va_end(args);
}

void PrintMemoryDump(const IoRequest* context) {
  // The null check is needed on its own, because LevelEnabled lets a null context through and the
  // dump reads its bytes.
  if (context == nullptr || !LevelEnabled(context, DBG_MEMDUMP)) {
    return;
  }
  Report(context, DBG_MEMDUMP, 0, "PrintMemoryDump...\n");
  Report(context, DBG_MEMDUMP, 0, "pKvIoRequest = 0x%016" PRIXPTR ", size = %zX\n",
         reinterpret_cast<uintptr_t>(context), sizeof *context);
  // One message per 16 bytes; the "\n" that precedes every 16th byte starts each message
  // but the first.
  const auto* bytes = reinterpret_cast<const uint8_t*>(context);
  constexpr size_t kPerLine = 16;
  for (size_t line = 0; line < sizeof *context; line += kPerLine) {
    // Room for the leading line end, three characters for each of 16 bytes, and the terminating
    // zero: 50 in all.
    char text[1 + kPerLine * 3 + 1];
    size_t used = 0;
    if (line != 0) {
      text[used++] = '\n';
    }
    // Shortens the last line when the context's size is not a multiple of 16.
    size_t end = std::min(line + kPerLine, sizeof *context);
    for (size_t i = line; i < end; ++i) {
      used +=
          static_cast<size_t>(std::snprintf(text + used, sizeof text - used, "%02X ", bytes[i]));
    }
    Report(context, DBG_MEMDUMP, 0, "%.*s", static_cast<int>(used), text);
  }
}
