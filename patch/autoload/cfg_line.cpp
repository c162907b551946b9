/*
 * Reads and rewrites the text of CFG lines. MatchCfgLine chains the steps for one line: skip test,
 * comment removal, split at '=', trimming and keyword lookup. RewriteCfgLines runs the same match
 * before it replaces a value, and it numbers lines as TextLines does, so a number recorded while
 * reading finds the same line again. The token readers work on the value part alone. Returned
 * views point into the caller's text, which must outlive them.
 */
#include "patch/autoload/cfg_line.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// "SN=01" has just enough characters to count; "N=1" does not.
constexpr size_t kShortestLine = 5;
constexpr size_t kCommentColumns = 6;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsHexDigit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Valid only for characters that pass IsHexDigit: 'f' becomes 'F' - 'A' + 10 = 15.
uint8_t HexDigit(char c) {
  return static_cast<uint8_t>(std::isdigit(static_cast<unsigned char>(c)) != 0
                                  ? c - '0'
                                  : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
}

size_t SkipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && IsBlank(text[at])) {
    ++at;
  }
  return at;
}

size_t TokenEnd(std::string_view text, size_t at) {
  while (at < text.size() && !IsBlank(text[at])) {
    ++at;
  }
  return at;
}

}  // namespace

TextLines::TextLines(std::string contents) : contents_(std::move(contents)) {
  if (contents_.starts_with(kByteOrderMark)) {
    offset_ = kByteOrderMark.size();
  }
}

bool TextLines::Next(TextLine& line) {
  if (offset_ >= contents_.size()) {
    return false;
  }
  size_t end = contents_.find('\n', offset_);
  // Fixed before `end` moves back over a '\r', so the next line starts after the '\n'. For
  // "a\r\nb", `end` goes from 2 to 1 while `next` stays 3.
  const size_t next = end == std::string::npos ? contents_.size() : end + 1;
  if (end == std::string::npos) {
    end = contents_.size();
  }
  // The first test keeps an empty line from looking at the character before its start.
  if (end > offset_ && contents_[end - 1] == '\r') {
    --end;
  }
  line.text.assign(contents_, offset_, end - offset_);
  // Counts physical lines, including those that CfgLineSkipped rejects.
  line.number = ++number_;
  offset_ = next;
  return true;
}

bool CfgLineSkipped(std::string_view line) {
  if (line.size() < kShortestLine) {
    return true;
  }
  return line.substr(0, kCommentColumns).find(';') != std::string_view::npos;
}

std::string_view CfgLineWithoutComment(std::string_view line) {
  // The search starts at column 6, so an earlier ';' goes unnoticed; callers rule that out with
  // CfgLineSkipped first.
  const size_t comment = line.find(';', kCommentColumns);
  return comment == std::string_view::npos ? line : line.substr(0, comment);
}

CfgLineParts SplitCfgLine(std::string_view line) {
  size_t start = 0;
  // Only spaces are skipped, and at most kCfgKeywordIndent of them. A leading tab or a 21st space
  // stays in the keyword.
  while (start < line.size() && start < kCfgKeywordIndent && line[start] == ' ') {
    ++start;
  }
  CfgLineParts parts;
  const size_t equals = line.find('=', start);
  if (equals == std::string_view::npos) {
    parts.keyword = line.substr(start);
    return parts;
  }
  parts.keyword = line.substr(start, equals - start);
  parts.value = line.substr(equals + 1);
  parts.hasEquals = true;
  return parts;
}

std::string_view KeywordText(std::string_view keyword) {
  size_t end = keyword.size();
  while (end > 0 && IsBlank(keyword[end - 1])) {
    --end;
  }
  return keyword.substr(0, end);
}

CfgLineMatch MatchCfgLine(std::span<const ItemRow> rows, std::string_view line) {
  CfgLineMatch match;
  if (CfgLineSkipped(line)) {
    return match;
  }
  match.counts = true;
  match.parts = SplitCfgLine(CfgLineWithoutComment(line));
  match.keyword = KeywordText(match.parts.keyword);
  // The lookup takes a C string, hence the owned copy in match.keyword. match.parts still points
  // into `line`.
  match.index = LookupKeyword(rows, match.keyword.c_str());
  return match;
}

std::optional<std::string> ReplaceCfgLineValue(std::string_view line, std::string_view value) {
  const CfgLineParts parts = SplitCfgLine(CfgLineWithoutComment(line));
  if (!parts.hasEquals) {
    return std::nullopt;
  }
  // Both views point into `line`.
  const auto valueStart = static_cast<size_t>(parts.value.data() - line.data());
  // The text is cut at the value's end so that skipping blanks cannot run into the comment. In "SN
  // = 01; x" the value starts at 4, its first token at 5 and the comment at 7, so positions 5 and
  // 6 are replaced. Blanks between the last token and a comment go with the old value.
  const size_t first = SkipBlanks(line.substr(0, valueStart + parts.value.size()), valueStart);
  const size_t end = valueStart + parts.value.size();
  std::string out(line.substr(0, first));
  out += value;
  out += line.substr(end);
  return out;
}

namespace {

// One physical line of `contents` from `at`: its text (without a CR LF or LF line end) and
// where the next line starts.
struct RawLine {
  // `text` followed by `end` gives back the exact bytes of the line, which is how unedited lines
  // are copied through. A lone '\r' at the end of the file lands in `end`.
  std::string_view text;
  std::string_view end;
  size_t next = 0;
};

RawLine RawLineAt(std::string_view contents, size_t at) {
  size_t stop = contents.find('\n', at);
  RawLine line;
  line.next = stop == std::string_view::npos ? contents.size() : stop + 1;
  if (stop == std::string_view::npos) {
    stop = contents.size();
  }
  size_t textEnd = stop;
  if (textEnd > at && contents[textEnd - 1] == '\r') {
    --textEnd;
  }
  line.text = contents.substr(at, textEnd - at);
  line.end = contents.substr(textEnd, line.next - textEnd);
  return line;
}

}  // namespace

std::optional<std::string> RewriteCfgLines(std::string_view contents, std::span<const ItemRow> rows,
                                           std::span<const CfgLineEdit> edits) {
  std::string out;
  size_t at = 0;
  if (contents.starts_with(kByteOrderMark)) {
    out += kByteOrderMark;
    at = kByteOrderMark.size();
  }
  size_t applied = 0;
  for (uint32_t number = 1; at < contents.size(); ++number) {
    const RawLine line = RawLineAt(contents, at);
    at = line.next;
    const auto edit = std::ranges::find_if(
        edits, [number](const CfgLineEdit& e) { return e.lineNumber == number; });
    if (edit == edits.end()) {
      out += line.text;
      out += line.end;
      continue;
    }
    const CfgLineMatch match = MatchCfgLine(rows, line.text);
    // The index must be tested before it is used, as an unknown keyword has no row. Any failure
    // abandons the whole result, so no partly edited text is returned.
    if (!match.counts || match.index >= rows.size() || rows[match.index].id != edit->id) {
      return std::nullopt;
    }
    const std::optional<std::string> replaced = ReplaceCfgLineValue(line.text, edit->value);
    if (!replaced) {
      return std::nullopt;
    }
    out += *replaced;
    out += line.end;
    ++applied;
  }
  // Catches edits past the last line, and two edits for one line, of which only the first would be
  // applied.
  if (applied != edits.size()) {
    return std::nullopt;
  }
  return out;
}

bool ReadHexTokens(std::string_view value, size_t count, std::span<uint8_t> out) {
  if (count == 0 || out.size() < count) {
    return false;
  }
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    at = SkipBlanks(value, at);
    // The length test comes first and keeps both index accesses in bounds. On failure `out` may
    // already hold the earlier bytes.
    if (at + 2 > value.size() || !IsHexDigit(value[at]) || !IsHexDigit(value[at + 1])) {
      return false;
    }
    out[i] = static_cast<uint8_t>(HexDigit(value[at]) << 4 | HexDigit(value[at + 1]));
    // The last value ends the line; earlier tokens end at the next blank.
    at = i + 1 == count ? at + 2 : TokenEnd(value, at);
  }
  return at == value.size();
}

std::optional<uint8_t> ReadFlagToken(std::string_view value) {
  const std::optional<std::string_view> token = ReadLastToken(value);
  if (!token || (*token != "00" && *token != "01")) {
    return std::nullopt;
  }
  return static_cast<uint8_t>((*token)[1] - '0');
}

std::optional<std::string_view> ReadLastToken(std::string_view value) {
  const size_t start = SkipBlanks(value, 0);
  const size_t end = TokenEnd(value, start);
  // Trailing blanks count as something after the token, so "01 " gives none.
  if (start == end || end != value.size()) {
    return std::nullopt;
  }
  return value.substr(start, end - start);
}
