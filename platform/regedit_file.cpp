/*
 * Parses REGEDIT4 text into a list of lines and writes such a list back. Each line keeps its raw
 * text and line ending beside the key, name or string data read from it, so an unchanged list
 * formats to the very text it came from. ParseRegText splits the text, checks the header and then
 * classifies line by line, carrying along whether a key has been seen and whether a value is still
 * being continued. It stops at the first problem. FormatRegStringValue builds the text of a single
 * string value, and FitsRegString tells whether a text can stand in one.
 */
#include "platform/regedit_file.h"

#include <algorithm>
#include <array>

#include "platform/ascii_case.h"

namespace platform {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The predefined keys a REGEDIT4 file may name at the start of a key path.
constexpr std::array<std::string_view, 6> kRoots = {
    "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER",   "HKEY_CLASSES_ROOT",
    "HKEY_USERS",         "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) {
    s.remove_prefix(1);
  }
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

void SplitLines(std::string_view text, std::vector<RegLine>& lines) {
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view body = text.substr(0, lf);
    std::string_view eol;
    // The '\r' belongs to the ending, not to the text: "a\r\nb" gives "a" with "\r\n", then "b"
    // with an empty ending. A line feed at the very end adds no further empty line.
    if (lf != std::string_view::npos) {
      eol = body.ends_with('\r') ? "\r\n" : "\n";
      body.remove_suffix(eol.size() - 1);
    }
    text.remove_prefix(std::min(text.size(), body.size() + eol.size()));
    RegLine line;
    line.text = body;
    line.eol = eol;
    lines.push_back(std::move(line));
  }
}

// Reads a quoted string at the start of `s` (which begins with '"'), unescaping \\ and \".
// Leaves `s` after the closing quote.
bool ReadQuoted(std::string_view& s, std::string& out, std::string& problem) {
  // The caller has checked that a quote stands here. From "C:\\a"=1 this reads C:\a and leaves =1
  // in `s`; on failure `out` may hold a part of the string.
  s.remove_prefix(1);
  while (!s.empty()) {
    const char c = s.front();
    s.remove_prefix(1);
    if (c == '"') {
      return true;
    }
    if (c == '\\') {
      if (s.empty() || (s.front() != '\\' && s.front() != '"')) {
        problem = "unknown escape in a string (write \\\\ for a backslash)";
        return false;
      }
      out.push_back(s.front());
      s.remove_prefix(1);
      continue;
    }
    out.push_back(c);
  }
  problem = "string without its closing quote";
  return false;
}

bool ParseKeyPath(std::string_view path, std::string& problem) {
  if (path.empty() || path.front() == '-') {
    problem = "a key line must name a key (deletions have no place in the store)";
    return false;
  }
  // A path without a backslash is all root, so a root key alone is accepted.
  const std::string_view root = path.substr(0, path.find('\\'));
  bool known = false;
  for (const std::string_view r : kRoots) {
    known = known || EqualsNoCase(root, r);
  }
  if (!known) {
    problem = "unknown root key \"" + std::string(root) + "\"";
    return false;
  }
  if (path.back() == '\\' || path.find("\\\\") != std::string_view::npos) {
    problem = "empty key name in the path";
    return false;
  }
  return true;
}

bool ParseKeyLine(std::string_view s, RegLine& line, std::string& problem) {
  // A lone "[" fails here too, so the substr below has at least both brackets to cut off. Text
  // after the bracket, even a comment, is refused.
  if (s.back() != ']') {
    problem = "key line without its closing ']'";
    return false;
  }
  const std::string_view path = s.substr(1, s.size() - 2);
  if (!ParseKeyPath(path, problem)) {
    return false;
  }
  line.kind = RegLineKind::kKey;
  line.key = path;
  return true;
}

bool ParseValueName(std::string_view& s, RegLine& line, std::string& problem) {
  if (s.front() == '@') {
    // The name stays empty, which is how the default value is marked; FormatRegStringValue turns
    // an empty name back into '@'.
    s.remove_prefix(1);
    return true;
  }
  return ReadQuoted(s, line.name, problem);
}

// Parses "Name"=data or @=data. Returns whether the data continues on the next line.
bool ParseValueLine(std::string_view s, RegLine& line, bool& continues, std::string& problem) {
  line.kind = RegLineKind::kValue;
  if (!ParseValueName(s, line, problem)) {
    return false;
  }
  s = TrimLeft(s);
  if (s.empty() || s.front() != '=') {
    problem = "value name without '='";
    return false;
  }
  s = TrimLeft(s.substr(1));
  if (s.empty()) {
    problem = "value without data";
    return false;
  }
  // Only string data is decoded into line.data. Other kinds are left as raw text, and a string
  // cannot go on over several lines.
  if (s.front() == '"') {
    line.isString = true;
    if (!ReadQuoted(s, line.data, problem)) {
      return false;
    }
    if (!s.empty()) {
      problem = "text after the closing quote of a string value";
      return false;
    }
    return true;
  }
  continues = s.back() == '\\';  // other kinds (hex:) may go on over several lines
  return true;
}

bool ParseHeader(RegLine& line, std::string& problem) {
  // The byte order mark is skipped only for the comparison; it stays in line.text and is written
  // back.
  std::string_view s = line.text;
  if (s.starts_with(kUtf8Bom)) {
    s.remove_prefix(kUtf8Bom.size());
  }
  if (TrimRight(s) != kHeader) {
    problem = "the first line must be \"REGEDIT4\"";
    return false;
  }
  return true;
}

// Classifies one line after the header. `continues` carries the '\' of a previous value line.
bool ParseLine(RegText& text, std::size_t index, bool& inKey, std::size_t& lastValue,
               bool& continues, std::string& problem) {
  RegLine& line = text.lines[index];
  // `s` points into line.text, so the steps below must not change that text or add to text.lines.
  const std::string_view s = TrimRight(TrimLeft(line.text));
  if (continues) {
    line.kind = RegLineKind::kContinuation;
    text.lines[lastValue].lastLine = index;
    continues = s.ends_with('\\');
    return true;
  }
  if (s.empty() || s.front() == ';') {
    return true;
  }
  if (s.front() == '[') {
    inKey = true;
    return ParseKeyLine(s, line, problem);
  }
  if (s.front() != '"' && s.front() != '@') {
    problem = "neither a key, a value nor a comment";
    return false;
  }
  if (!inKey) {
    problem = "value before the first key line";
    return false;
  }
  // Read only while `continues` is set, which happens only after a value line, so the starting 0
  // is never taken for a value.
  lastValue = index;
  line.lastLine = index;
  return ParseValueLine(s, line, continues, problem);
}

std::string DetectEol(const std::vector<RegLine>& lines) {
  // The first line decides for the whole file; without an ending there, Windows line ends are
  // used.
  return lines.empty() || lines.front().eol.empty() ? "\r\n" : lines.front().eol;
}

// The reverse of ReadQuoted: C:\a becomes "C:\\a", quotes included.
void AppendEscaped(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    if (c == '\\' || c == '"') {
      out.push_back('\\');
    }
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

bool ParseRegText(std::string_view text, RegText& out, RegParseError& error) {
  // Filled on the side, so `out` keeps its old content when parsing fails.
  RegText parsed;
  SplitLines(text, parsed.lines);
  error = {};
  if (parsed.lines.empty()) {
    error = {1, "empty file; the first line must be \"REGEDIT4\""};
    return false;
  }
  if (!ParseHeader(parsed.lines.front(), error.problem)) {
    error.line = 1;
    return false;
  }
  bool inKey = false;
  bool continues = false;
  std::size_t lastValue = 0;
  for (std::size_t i = 1; i < parsed.lines.size(); ++i) {
    if (!ParseLine(parsed, i, inKey, lastValue, continues, error.problem)) {
      // Reported line numbers count from 1, while `i` counts from 0.
      error.line = i + 1;
      return false;
    }
  }
  parsed.eol = DetectEol(parsed.lines);
  out = std::move(parsed);
  return true;
}

std::string FormatRegText(const RegText& text) {
  std::string out;
  for (const RegLine& line : text.lines) {
    // The raw text is written, not the parsed fields: a changed name or data has no effect until
    // line.text is replaced as well.
    out += line.text;
    out += line.eol;
  }
  return out;
}

// Name Dir and value C:\a give "Dir"="C:\\a", without a line ending. Line breaks and zero bytes
// would pass through unescaped, so both texts must satisfy FitsRegString.
std::string FormatRegStringValue(std::string_view name, std::string_view value) {
  std::string out;
  if (name.empty()) {
    out.push_back('@');
  } else {
    AppendEscaped(out, name);
  }
  out.push_back('=');
  AppendEscaped(out, value);
  return out;
}

bool FitsRegString(std::string_view text) {
  // The length 3 brings the zero byte into the set; without it the literal would end after "\r\n".
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace platform
