#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The text of a REGEDIT4 registry file, line by line, so that a rewrite can keep every line it
// does not change byte for byte (comments, order, value kinds we do not read, line ends).
enum class RegLineKind : std::uint8_t {
  kOther = 0,         // the REGEDIT4 header, a blank line or a ';' comment
  kKey = 1,           // [HKEY_LOCAL_MACHINE\...]
  kValue = 2,         // "Name"=... or @=...
  kContinuation = 3,  // a further line of a value whose line ended with '\' (hex: data)
};

struct RegLine {
  std::string text;  // without its line end
  std::string eol;   // "\r\n", "\n", or "" for a last line without a line end
  RegLineKind kind = RegLineKind::kOther;
  std::string key;           // kKey: the key path as written
  std::string name;          // kValue: the value name, unescaped; "" for the default value (@)
  bool isString = false;     // kValue: a "..." string rather than dword:, hex: and the like
  std::string data;          // kValue string: the text, unescaped
  std::size_t lastLine = 0;  // kValue: index of the entry's last line (its continuations)
};

struct RegText {
  std::vector<RegLine> lines;
  std::string eol;  // line end for new lines: the one the file uses
};

struct RegParseError {
  std::size_t line = 0;  // 1-based
  std::string problem;
};

// Splits and classifies the text. Fails on the first line that is none of the kinds above, on a
// value before the first key, and on a first line other than "REGEDIT4".
bool ParseRegText(std::string_view text, RegText& out, RegParseError& error);

// The lines back as text, each with its own line end.
std::string FormatRegText(const RegText& text);

// "Name"="value" (or @="value" for the default value), with '\' and '"' escaped.
std::string FormatRegStringValue(std::string_view name, std::string_view value);

// Text that a REGEDIT4 string cannot hold: line breaks and NUL.
bool FitsRegString(std::string_view text);

}  // namespace platform
