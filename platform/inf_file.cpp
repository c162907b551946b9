/*
 * Turns the bytes of an INF file into sections of keyed, comma-separated lines and answers lookups
 * in them. LoadInfFile reads the file and passes the bytes to ParseInfText, which converts them to
 * UTF-8 and runs InfParser: physical lines lose their comments, are joined at backslashes, and are
 * then split into fields. Both build their result in a local and move it out only on success, so a
 * failure leaves the caller's InfFile as it was. Lookups scan in file order and return pointers
 * into the InfFile, which must outlive them unchanged.
 */
#include "platform/inf_file.h"

#include <charconv>

#include "platform/ascii_case.h"
#include "platform/utf16.h"
#include "platform/whole_file.h"

namespace platform {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) {
    s.remove_prefix(1);
  }
  while (!s.empty() && IsBlank(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

// UTF-16 after its byte order mark to UTF-8; a lone surrogate becomes U+FFFD.
bool DecodeUtf16(std::string_view bytes, bool bigEndian, std::string& out) {
  if (bytes.size() % 2 != 0) {
    return false;
  }
  auto unit = [&](std::size_t i) -> char32_t {
    // Goes through unsigned char because a plain char of 0x80 or more may be negative and would
    // set the high bits of the unit. The bytes 22 21 give 0x2122 in little endian.
    const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
    const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
    return bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
  };
  platform::AppendUtf16AsUtf8(out, bytes.size() / 2, unit);
  return true;
}

bool DecodeText(std::string_view bytes, std::string& text) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    return DecodeUtf16(bytes.substr(2), bytes[0] == '\xFE', text);
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
  }
  // Text without a UTF-16 mark is taken as UTF-8 unchecked; invalid sequences pass through as they
  // are.
  text = bytes;
  return true;
}

// The line without its comment. False when a quote is left open.
bool StripComment(std::string_view line, std::string_view& out) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A doubled quote flips the state twice and so needs no case of its own: in "a""b;c" the ';'
    // still counts as quoted.
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == ';' && !quoted) {
      line = line.substr(0, i);
      break;
    }
  }
  out = line;
  return !quoted;
}

// One field being read: blanks around it are dropped, blanks inside quotes are kept.
class FieldText {
 public:
  // keepFrom_ and keepTo_ span the text from the first quoted character to just past the last, and
  // Take trims blanks only outside that span. For a blank, then "  padded  " in quotes, then a
  // blank, the span is 1 to 11 of 12 characters, so both inner pairs of blanks stay.
  void Add(char c, bool quoted) {
    if (quoted) {
      keepFrom_ = std::min(keepFrom_, text_.size());
      keepTo_ = text_.size() + 1;
    }
    text_ += c;
  }
  // Called at the quotes themselves, so even an empty pair fixes where the field starts: ""
  // followed by a blank and x keeps that blank.
  void MarkQuoted() { keepFrom_ = std::min(keepFrom_, text_.size()); }
  std::string Take() {
    std::size_t begin = 0;
    while (begin < text_.size() && begin < keepFrom_ && IsBlank(text_[begin])) {
      ++begin;
    }
    std::size_t end = text_.size();
    while (end > begin && end > keepTo_ && IsBlank(text_[end - 1])) {
      --end;
    }
    std::string out = text_.substr(begin, end - begin);
    *this = FieldText();
    return out;
  }

 private:
  std::string text_;
  std::size_t keepFrom_ = std::string::npos;
  std::size_t keepTo_ = 0;
};

// Splits "key = a, "b, c", d" into its key and fields. The first '=' outside quotes before any
// comma ends the key.
InfLine SplitLine(std::string_view text, std::size_t lineNumber) {
  InfLine line;
  line.lineNumber = lineNumber;
  FieldText field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Must come before the plain quote test, which would close the quotes. Outside quotes, "" is
    // simply an empty quoted text.
    if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
      field.Add('"', true);
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      field.MarkQuoted();
    } else if (quoted) {
      field.Add(c, true);
    } else if (c == '=' && !line.hasKey && line.fields.empty()) {
      // Only the first '=' gets here; later ones are ordinary text, so K = a=b has the one field
      // a=b. In a, b = c the comma has already stored a field, so the line stays without a key.
      line.hasKey = true;
      line.key = field.Take();
    } else if (c == ',') {
      line.fields.push_back(field.Take());
    } else {
      field.Add(c, false);
    }
  }
  // The last field has no comma after it, so a line has at least one field: "K =" gives one empty
  // field and "x," gives two.
  line.fields.push_back(field.Take());
  return line;
}

class InfParser {
 public:
  explicit InfParser(InfFile& out) : out_(out) {}

  InfStatus Parse(std::string_view text) {
    std::size_t number = 0;
    while (!text.empty()) {
      const std::size_t lf = text.find('\n');
      std::string_view physical = text.substr(0, lf);
      text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
      ++number;
      // The CR has to go before the backslash test, since Trim drops only spaces and tabs and a CR
      // would hide the backslash.
      if (physical.ends_with('\r')) {
        physical.remove_suffix(1);
      }
      if (InfStatus st = AddPhysical(physical, number); !st.ok()) {
        return st;
      }
    }
    // Finishes a line whose backslash was the last thing in the text; otherwise nothing is pending
    // and this does nothing.
    return EndLogical();
  }

 private:
  InfStatus AddPhysical(std::string_view physical, std::size_t number) {
    std::string_view body;
    // Checked for each physical line, so a quote cannot run over a continuation. Stripping first
    // also means that a backslash inside a comment continues nothing, while one before a comment
    // does.
    if (!StripComment(physical, body)) {
      return {InfResult::kMalformed, number,
              "line " + std::to_string(number) + ": quote without its closing quote"};
    }
    if (!continuing_) {
      pendingStart_ = number;
    }
    body = Trim(body);
    if (body.ends_with('\\')) {
      body.remove_suffix(1);
      // Pieces are joined with nothing between them, after their outer blanks are gone: "a,\" and
      // "  b" become "a,b".
      pending_ += body;
      continuing_ = true;
      return {};
    }
    pending_ += body;
    continuing_ = false;
    return EndLogical();
  }

  InfStatus EndLogical() {
    const std::string text = std::move(pending_);
    // A moved-from string has no specified content, so it is cleared before the next line is added
    // to it.
    pending_.clear();
    const std::string_view s = Trim(text);
    if (s.empty()) {
      return {};
    }
    if (s.front() == '[') {
      return StartSection(s);
    }
    if (section_ != kNone) {  // lines before the first section belong to none and are ignored
      out_.sections[section_].lines.push_back(SplitLine(s, pendingStart_));
    }
    return {};
  }

  InfStatus StartSection(std::string_view s) {
    // Whatever follows the first ']' on the line is ignored.
    const std::size_t close = s.find(']');
    if (close == std::string_view::npos) {
      return {InfResult::kMalformed, pendingStart_,
              "line " + std::to_string(pendingStart_) + ": section name without its ']'"};
    }
    const std::string_view name = Trim(s.substr(1, close - 1));
    // A name seen before reopens its section, so later lines are added after the earlier ones.
    for (std::size_t i = 0; i < out_.sections.size(); ++i) {
      if (EqualsNoCase(out_.sections[i].name, name)) {
        section_ = i;
        return {};
      }
    }
    section_ = out_.sections.size();
    out_.sections.push_back(InfSection{std::string(name), {}});
    return {};
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  InfFile& out_;
  // An index and not a pointer, because adding a section may move the whole vector.
  std::size_t section_ = kNone;
  std::string pending_;
  std::size_t pendingStart_ = 0;  // where the logical line being read started
  bool continuing_ = false;       // the previous line ended with a backslash
};

// Accepts digits only, so signs and blanks are refused. The digit limit must keep the number
// within 32 bits, since the result of from_chars is not looked at. An out-of-range number is still
// written to value, so callers parse into a local.
bool ParseNumber(std::string_view text, std::size_t minDigits, std::size_t maxDigits,
                 std::uint32_t low, std::uint32_t high, std::uint32_t& value) {
  if (text.size() < minDigits || text.size() > maxDigits) {
    return false;
  }
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value >= low && value <= high;
}

}  // namespace

InfStatus ParseInfText(std::string_view bytes, InfFile& out) {
  std::string text;
  if (!DecodeText(bytes, text)) {
    return {InfResult::kBadEncoding, 0, "UTF-16 text with an odd number of bytes"};
  }
  InfFile parsed;
  if (InfStatus st = InfParser(parsed).Parse(text); !st.ok()) {
    return st;
  }
  out = std::move(parsed);
  return {};
}

InfStatus LoadInfFile(const std::filesystem::path& file, InfFile& out) {
  std::string bytes;
  std::string error;
  switch (ReadWholeFile(file, bytes, error)) {
    case FileRead::kNotFound:
      return {InfResult::kNotFound, 0, error};
    case FileRead::kUnreadable:
      return {InfResult::kUnreadable, 0, error};
    case FileRead::kOk:
      break;
  }
  InfFile parsed;
  InfStatus st = ParseInfText(bytes, parsed);
  if (!st.ok()) {
    // The parser knows only line numbers, so the file's name is put in front here.
    st.detail = file.string() + ": " + st.detail;
    return st;
  }
  parsed.file = file;
  out = std::move(parsed);
  return {};
}

const InfSection* FindInfSection(const InfFile& inf, std::string_view section) {
  for (const InfSection& s : inf.sections) {
    if (EqualsNoCase(s.name, section)) {
      return &s;
    }
  }
  return nullptr;
}

const InfLine* FindInfLine(const InfFile& inf, std::string_view section, std::string_view key) {
  const InfSection* s = FindInfSection(inf, section);
  if (s == nullptr) {
    return nullptr;
  }
  for (const InfLine& line : s->lines) {
    // A line without '=' is skipped even when its text equals the key.
    if (line.hasKey && EqualsNoCase(line.key, key)) {
      return &line;
    }
  }
  return nullptr;
}

InfResult GetInfField(const InfFile& inf, std::string_view section, std::string_view key,
                      std::size_t field, std::size_t bufferChars, std::string& value) {
  if (FindInfSection(inf, section) == nullptr) {
    return InfResult::kNoSection;
  }
  const InfLine* line = FindInfLine(inf, section, key);
  if (line == nullptr) {
    return InfResult::kNoKey;
  }
  // Zero is refused before field - 1 could wrap around.
  if (field == 0 || field > line->fields.size()) {
    return InfResult::kNoField;
  }
  const std::string& text = line->fields[field - 1];
  // Equal is already too long because of the NUL: 12 characters need a bufferChars of 13.
  if (text.size() >= bufferChars) {
    return InfResult::kTooLong;
  }
  value = text;
  return InfResult::kOk;
}

bool ParseInfDate(std::string_view text, InfDate& out) {
  const std::size_t first = text.find('/');
  // When there is no first slash, searching from npos finds nothing either, so the one check below
  // covers both. Adding 1 to npos would give 0 and start the search over.
  const std::size_t second = text.find('/', first == std::string_view::npos ? first : first + 1);
  if (second == std::string_view::npos) {
    return false;
  }
  InfDate date;
  // For "4/7/2015" the slashes are at 1 and 3, giving "4", "7" and "2015". A third slash ends up
  // in the year and fails there. The day is not checked against the month, so 02/31 passes.
  if (!ParseNumber(text.substr(0, first), 1, 2, 1, 12, date.month) ||
      !ParseNumber(text.substr(first + 1, second - first - 1), 1, 2, 1, 31, date.day) ||
      !ParseNumber(text.substr(second + 1), 4, 4, 0, 9999, date.year)) {
    return false;
  }
  out = date;
  return true;
}

bool ParseDriverVer(const std::vector<std::string>& fields, InfDriverVer& out) {
  InfDriverVer ver;
  if (fields.empty() || !ParseInfDate(fields[0], ver.date)) {
    return false;
  }
  ver.dateText = fields[0];
  if (fields.size() > 1) {
    ver.version = fields[1];
  }
  out = std::move(ver);
  return true;
}

}  // namespace platform
