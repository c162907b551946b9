/*
 * Converts between bytes and map text. Writing builds the text value by value, with line breaks
 * set by position; reading ignores line structure and fills the caller's span token by token,
 * stopping at the first bad or absent value.
 */
#include "patch/autoload/map_text.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr uint32_t kValuesPerLine = 16;

bool IsSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

size_t SkipSpace(std::string_view text, size_t at) {
  while (at < text.size() && IsSpace(text[at])) {
    ++at;
  }
  return at;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  const int upper = std::toupper(static_cast<unsigned char>(c));
  return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

}  // namespace

std::string MapValueText(uint32_t position, uint32_t first, uint8_t value) {
  // Exactly two digits, the blank and the terminating zero.
  char digits[4];
  std::snprintf(digits, sizeof digits, "%2.2X ", value);
  std::string text;
  // Breaks follow the absolute position: a dump starting at 8 breaks before 16, and one starting
  // at 16 first breaks before 32.
  if (position > first && position % kValuesPerLine == 0) {
    text = kMapLineEnd;
  }
  return text + digits;
}

std::string FormatMapText(std::span<const uint8_t> bytes, uint32_t first) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    text += MapValueText(static_cast<uint32_t>(first + i), first, bytes[i]);
  }
  return text;
}

MapValues ReadMapValues(std::string_view text, std::span<uint8_t> out, bool exact) {
  MapValues values;
  size_t at = 0;
  for (uint8_t& value : out) {
    at = SkipSpace(text, at);
    if (at >= text.size()) {
      values.status = MapRead::TooShort;
      return values;
    }
    size_t end = at;
    while (end < text.size() && !IsSpace(text[end])) {
      ++end;
    }
    // One or two hex digits: anything else is not a value this tool wrote.
    const std::string_view token = text.substr(at, end - at);
    // The token has at least one character, as SkipSpace stopped on it. Unlike ReadMacText, this
    // refuses digits run together, such as "02C5".
    if (token.size() > 2 || HexValue(token[0]) < 0 ||
        (token.size() == 2 && HexValue(token[1]) < 0)) {
      values.status = MapRead::Malformed;
      return values;
    }
    value = static_cast<uint8_t>(token.size() == 1 ? HexValue(token[0])
                                                   : HexValue(token[0]) << 4 | HexValue(token[1]));
    values.lastValue = value;
    ++values.read;
    at = end;
  }
  // Trailing white space is allowed; when more text follows, out is already filled.
  if (exact && SkipSpace(text, at) < text.size()) {
    values.status = MapRead::TooLong;
  }
  return values;
}
