// UTF-16 text (the library's device record, Windows-made INF files) to our UTF-8 text.
#ifndef PLATFORM_UTF16_H
#define PLATFORM_UTF16_H

#include <cstddef>
#include <string>

namespace platform {

// Appends `units` UTF-16 code units, read one by one through `unit(i)`, as UTF-8. A
// surrogate pair becomes one character; a lone surrogate becomes U+FFFD.
template <typename UnitAt>
void AppendUtf16AsUtf8(std::string& out, size_t units, UnitAt unit);

void AppendUtf8(std::string& out, char32_t c);

inline bool IsHighSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
inline bool IsLowSurrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

template <typename UnitAt>
void AppendUtf16AsUtf8(std::string& out, size_t units, UnitAt unit) {
  for (size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    if (IsHighSurrogate(c) && i + 1 < units && IsLowSurrogate(unit(i + 1))) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(unit(i + 1)) - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = U'\uFFFD';
    }
    AppendUtf8(out, c);
  }
}

}  // namespace platform

#endif  // PLATFORM_UTF16_H
