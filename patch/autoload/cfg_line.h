// The line grammar of CFG files (and node-ID files): which lines count, where the keyword
// and the value lie, and how value tokens are read. Pure text functions; the reader decides
// what each keyword does with them.
//
// A line counts unless it has fewer than five characters or a ';' stands in columns 0-5; a
// ';' in column 6 or later starts a comment that ends the line. The keyword is the text
// before the first '=' after up to 20 leading blanks. Values are tokens separated by blanks
// and tabs; an item that takes k tokens needs exactly k with nothing after the last one.
#ifndef PATCH_AUTOLOAD_CFG_LINE_H
#define PATCH_AUTOLOAD_CFG_LINE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "patch/base/config_item.h"

// Longest line a CFG file may hold (characters before the line end).
inline constexpr size_t kCfgLineChars = 159;
// Leading blanks skipped before a keyword.
inline constexpr size_t kCfgKeywordIndent = 20;

// One physical line of a text file without its line end. CR LF and LF line ends read alike,
// and a UTF-8 byte-order mark at the start of the file is not part of the first line.
struct TextLine {
  std::string text;
  uint32_t number = 0;  // 1-based
};

// Splits file contents into lines (the last line may lack its line end).
class TextLines {
 public:
  explicit TextLines(std::string contents);
  // The next line; false at the end.
  bool Next(TextLine& line);

 private:
  std::string contents_;
  size_t offset_ = 0;
  uint32_t number_ = 0;
};

// True when the line does not count (too short or a comment in columns 0-5).
bool CfgLineSkipped(std::string_view line);

// The line up to a comment that starts in column 6 or later.
std::string_view CfgLineWithoutComment(std::string_view line);

// A counted line split at its first '='.
struct CfgLineParts {
  std::string_view keyword;  // leading blanks removed, up to the '=' (or the line end)
  std::string_view value;    // after the '='; empty without one
  bool hasEquals = false;
};
CfgLineParts SplitCfgLine(std::string_view line);

// The keyword text without trailing blanks, for messages.
std::string_view KeywordText(std::string_view keyword);

// What one line of a file names, by the one rule that both the reader and the write-back
// use, so that the write-back finds exactly the line a value was read from.
struct CfgLineMatch {
  bool counts = false;              // false: too short or a comment; nothing else is set
  uint8_t index = kUnknownKeyword;  // the row of `rows` the keyword names
  std::string keyword;              // the keyword text, for messages
  CfgLineParts parts;               // of the line without its comment
};
// `line` is one line without its line end (and without a byte-order mark).
CfgLineMatch MatchCfgLine(std::span<const ItemRow> rows, std::string_view line);

// `line` with its value (from the first token after the '=' up to a comment or the line's
// end) replaced by `value`; the keyword part, the blanks after the '=' and a comment stay.
// None when the line holds no '='.
std::optional<std::string> ReplaceCfgLineValue(std::string_view line, std::string_view value);

// One line of a file to give a new value: the line number (1-based, as TextLines counts)
// and the item the line must name.
struct CfgLineEdit {
  uint32_t lineNumber = 0;
  ItemId id = ItemId::Count;
  std::string value;
};
// `contents` with each edit applied, everything else (a byte-order mark, every line end, the
// other lines) byte for byte as it was. None when an edit's line is missing, does not count,
// names another item or cannot take a value.
std::optional<std::string> RewriteCfgLines(std::string_view contents, std::span<const ItemRow> rows,
                                           std::span<const CfgLineEdit> edits);

// Exactly `count` tokens of at least two hex digits each, the value of each being its first
// two characters, with nothing after the last token's two digits. Fills `out` (at least
// `count` bytes); false for a malformed value.
bool ReadHexTokens(std::string_view value, size_t count, std::span<uint8_t> out);

// A flag: exactly "00" or "01" as the only token. The flag value, or none when malformed.
std::optional<uint8_t> ReadFlagToken(std::string_view value);

// The single last token of the value (blanks and tabs before it skipped, nothing after it);
// none when the value has no token or more than one.
std::optional<std::string_view> ReadLastToken(std::string_view value);

#endif  // PATCH_AUTOLOAD_CFG_LINE_H
