/*
 * Converts the values of stations and SPECs to and from text. The parsers return false on text
 * they don't accept, and numbers, hex values and MAC byte pairs all end in ParseBase. The eFuse
 * command functions wrap the direction ones and differ in a single word, "program" for "write".
 */
#include "diaglib/sim/station/text_values.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace kvsim {
namespace {

// The whole text must be digits of `base`: from_chars skips no spaces and takes no plus sign, and
// a stop before the end fails. "12x" returns false yet leaves 12 in *value, so use the value only
// on true.
bool ParseBase(std::string_view text, int base, uint64_t* value) {
  if (text.empty()) {
    return false;
  }
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value, base);
  return ec == std::errc() && ptr == end;
}

bool HasHexPrefix(std::string_view text) {
  // More than two characters are needed, so a bare "0x" keeps its "x" and fails in ParseBase.
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

bool ParseNumber(std::string_view text, uint64_t* value) {
  return HasHexPrefix(text) ? ParseBase(text.substr(2), 16, value) : ParseBase(text, 10, value);
}

bool ParseHex(std::string_view text, uint64_t* value) {
  return ParseBase(HasHexPrefix(text) ? text.substr(2) : text, 16, value);
}

bool ParseMac(std::string_view text, std::array<uint8_t, 6>* mac) {
  if (text.size() != 12) {
    return false;
  }
  for (size_t i = 0; i < 6; ++i) {
    uint64_t byte = 0;
    // The cast matters because isxdigit is undefined for negative char values. Pairs before a bad
    // one are already stored in *mac when this returns false.
    if (!std::isxdigit(static_cast<unsigned char>(text[2 * i])) ||
        !std::isxdigit(static_cast<unsigned char>(text[2 * i + 1])) ||
        !ParseBase(text.substr(2 * i, 2), 16, &byte)) {
      return false;
    }
    (*mac)[i] = static_cast<uint8_t>(byte);
  }
  return true;
}

std::string MacText(const std::array<uint8_t, 6>& mac) {
  char text[13];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

const char* DirectionName(TransferDirection direction) {
  switch (direction) {
    case TransferDirection::kRead:
      return "read";
    case TransferDirection::kWrite:
      return "write";
    case TransferDirection::kAny:
      // Shares the final return, which also covers a value outside the enum.
      break;
  }
  return "any";
}

bool ParseDirection(std::string_view text, TransferDirection* direction) {
  if (text == "read") {
    *direction = TransferDirection::kRead;
  } else if (text == "write") {
    *direction = TransferDirection::kWrite;
  } else if (text == "any") {
    *direction = TransferDirection::kAny;
  } else {
    return false;
  }
  return true;
}

const char* EfuseCommandName(TransferDirection command) {
  return command == TransferDirection::kWrite ? "program" : DirectionName(command);
}

bool ParseEfuseCommand(std::string_view text, TransferDirection* command) {
  if (text == "program") {
    *command = TransferDirection::kWrite;
    return true;
  }
  // "write" is refused here because ParseDirection would accept it as a second spelling of
  // "program".
  return text != "write" && ParseDirection(text, command);
}

const char* SpaceName(Space space) {
  return space == Space::kPla ? "pla" : "usb";
}

bool ParseSpace(std::string_view text, std::optional<Space>* space) {
  if (text == "usb") {
    *space = Space::kUsb;
  } else if (text == "pla") {
    *space = Space::kPla;
  } else if (text == "any") {
    space->reset();
  } else {
    return false;
  }
  return true;
}

std::string TextPosition(std::string_view text, size_t offset) {
  size_t line = 1;
  size_t column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace kvsim
