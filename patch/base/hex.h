// Hexadecimal and decimal text helpers of the option parser. They accept only text made
// entirely of digits (no sign, prefix or blanks) whose value fits the asked width.
#ifndef PATCH_BASE_HEX_H
#define PATCH_BASE_HEX_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Converts `text` to upper case in place.
void HexToUpper(char* text);

// Hexadecimal text to a value of `bits` bits (8, 16 or 32).
std::optional<uint32_t> HexToValue(const char* text, unsigned bits);

// Decimal text to a 32-bit value.
std::optional<uint32_t> DecimalToValue(const char* text);

// Pairs of hexadecimal digits to bytes, one byte per pair. The text must be whole pairs
// and fit `out`; returns the byte count.
std::optional<size_t> HexTextToBytes(const char* text, std::span<uint8_t> out);

// Exactly 12 hexadecimal digits to the six bytes of a MAC address.
std::optional<std::array<uint8_t, 6>> MacTextToBytes(const char* text);

#endif  // PATCH_BASE_HEX_H
