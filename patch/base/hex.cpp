/*
 * Turns option text into numbers and bytes, refusing anything but digits. The value parsers check
 * the limit after each digit, and the byte parsers work on pairs of digits. Failure is reported as
 * an empty optional.
 */
#include "patch/base/hex.h"

#include <cctype>
#include <cstring>

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

}  // namespace

// Null is accepted and does nothing. The cast to unsigned char is needed because toupper is
// undefined for negative values other than EOF.
void HexToUpper(char* text) {
  for (; text != nullptr && *text != '\0'; ++text) {
    *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
  }
}

std::optional<uint32_t> HexToValue(const char* text, unsigned bits) {
  if (text == nullptr || *text == '\0' || bits == 0 || bits > 32) {
    return std::nullopt;
  }
  // The shift is done in 64 bits, since shifting a 32-bit one by 32 would be undefined.
  const uint64_t limit = (uint64_t{1} << bits) - 1;
  uint64_t value = 0;
  for (; *text != '\0'; ++text) {
    int digit = HexDigitValue(*text);
    if (digit < 0) {
      return std::nullopt;
    }
    value = value * 16 + static_cast<uint64_t>(digit);
    // Checking after each digit keeps value below 2^36, so long text cannot wrap round. Leading
    // zeros pass: "000000FF" fits 8 bits.
    if (value > limit) {
      return std::nullopt;
    }
  }
  return static_cast<uint32_t>(value);
}

std::optional<uint32_t> DecimalToValue(const char* text) {
  if (text == nullptr || *text == '\0') {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<uint64_t>(*text - '0');
    if (value > UINT32_MAX) {
      return std::nullopt;
    }
  }
  return static_cast<uint32_t>(value);
}

std::optional<size_t> HexTextToBytes(const char* text, std::span<uint8_t> out) {
  if (text == nullptr) {
    return std::nullopt;
  }
  size_t length = std::strlen(text);
  if (length == 0 || length % 2 != 0 || length / 2 > out.size()) {
    return std::nullopt;
  }
  for (size_t i = 0; i < length / 2; ++i) {
    int high = HexDigitValue(text[2 * i]);
    int low = HexDigitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) {
      // Bytes before the bad pair are already in out: "ABZZ" leaves 0xAB there.
      return std::nullopt;
    }
    out[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return length / 2;
}

std::optional<std::array<uint8_t, 6>> MacTextToBytes(const char* text) {
  std::array<uint8_t, 6> mac{};
  // HexTextToBytes would also take fewer pairs, so the exact length is checked first.
  if (text == nullptr || std::strlen(text) != 2 * mac.size()) {
    return std::nullopt;
  }
  if (!HexTextToBytes(text, mac)) {
    return std::nullopt;
  }
  return mac;
}
