// The map file's text: byte values as two upper-case hex digits and a blank, sixteen to a
// line, a line end before every sixteenth value but the first and none after the last.
// New files get CR LF line ends, so stations can exchange them with Windows ones; readers
// take any white space between values.
#ifndef PATCH_AUTOLOAD_MAP_TEXT_H
#define PATCH_AUTOLOAD_MAP_TEXT_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr const char* kMapLineEnd = "\r\n";

// The text of one value at `position` of a dump whose first written position is `first`:
// a line end first when the position is a multiple of 16 above `first`.
std::string MapValueText(uint32_t position, uint32_t first, uint8_t value);

// The whole map text of `bytes`, the first of them at position `first`.
std::string FormatMapText(std::span<const uint8_t> bytes, uint32_t first);

enum class MapRead : uint8_t {
  Ok = 0,
  TooShort = 1,   // the text ended before the last value
  Malformed = 2,  // a value that is not one or two hex digits
  TooLong = 3,    // more values than asked for, with `exact`
};

struct MapValues {
  MapRead status = MapRead::Ok;
  size_t read = 0;        // values read before the status was decided
  uint8_t lastValue = 0;  // the last value read, for the messages
};

// Reads `out.size()` values. With `exact`, values beyond them make the text too long.
MapValues ReadMapValues(std::string_view text, std::span<uint8_t> out, bool exact);

#endif  // PATCH_AUTOLOAD_MAP_TEXT_H
