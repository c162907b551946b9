#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A driver package's INF file, read by our own reader in place of the Windows setup API:
// sections and keys match without regard to letter case, ';' starts a comment outside quotes,
// "..." quotes a field ("" inside is one quote), a '\' at the end of a line continues it, fields
// are separated by commas. UTF-8 (with or without byte order mark) and UTF-16 with a byte order
// mark are read; LF and CR LF line ends both.
enum class InfResult : std::uint8_t {
  kOk = 0,
  kNotFound = 1,     // no such file
  kUnreadable = 2,   // the file or folder exists but cannot be read
  kBadEncoding = 3,  // UTF-16 with an odd number of bytes
  kMalformed = 4,    // a quote without its end, a section line without ']'
  kNoSection = 5,
  kNoKey = 6,
  kNoField = 7,
  kTooLong = 8,  // the field does not fit the caller's buffer
};

struct InfStatus {
  InfResult code = InfResult::kOk;
  std::size_t line = 0;  // kMalformed: the 1-based line
  std::string detail;    // what went wrong, naming the file; empty on success

  bool ok() const { return code == InfResult::kOk; }
};

struct InfLine {
  bool hasKey = false;
  std::string key;                  // the text before '=', when there is one
  std::vector<std::string> fields;  // the values; fields[0] is what the setup API calls field 1
  std::size_t lineNumber = 0;       // 1-based, where the line starts
};

struct InfSection {
  std::string name;  // as first spelled; sections of the same name are merged
  std::vector<InfLine> lines;
};

struct InfFile {
  std::filesystem::path file;
  std::vector<InfSection> sections;
};

InfStatus LoadInfFile(const std::filesystem::path& file, InfFile& out);
// Parses the bytes of an INF file; `detail` of a failure then names only the line.
InfStatus ParseInfText(std::string_view bytes, InfFile& out);

const InfSection* FindInfSection(const InfFile& inf, std::string_view section);
// The first line of `key` in `section`, or nullptr.
const InfLine* FindInfLine(const InfFile& inf, std::string_view section, std::string_view key);

// Field `field` (from 1) of the first line of `key` in `section`. `bufferChars` counts the
// terminating NUL, as the setup API's buffer sizes do: a longer field gives kTooLong.
InfResult GetInfField(const InfFile& inf, std::string_view section, std::string_view key,
                      std::size_t field, std::size_t bufferChars, std::string& value);

// A driver date, month/day/year; compares year first, then month, then day.
struct InfDate {
  std::uint32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;

  auto operator<=>(const InfDate&) const = default;
};

// "mm/dd/yyyy": month 1-12 and day 1-31 of one or two digits, a year of four.
bool ParseInfDate(std::string_view text, InfDate& out);

struct InfDriverVer {
  InfDate date;
  std::string dateText;  // as written
  std::string version;   // the second field, empty when there is none
};

// The fields of a "DriverVer = mm/dd/yyyy,version" line.
bool ParseDriverVer(const std::vector<std::string>& fields, InfDriverVer& out);

}  // namespace platform
