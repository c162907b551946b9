/*
 * Checks the INF reader from raw bytes up to single fields and driver dates. Most tests run tables
 * of cases: one shared package text is parsed and looked up by section and key, while other tables
 * vary the encoding, the damage or the date. Calls that must fail are given an output filled
 * beforehand, which shows that a refusal leaves it alone. Only the tests of LoadInfFile put files
 * on disk, each in a temporary folder of its own.
 */
#include "platform/inf_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace platform {
namespace KV_UNITY_ID {

namespace fs = std::filesystem;
using Fields = std::vector<std::string>;

// A raw string, so its backslashes and quotes reach the parser as written. The lines under
// [Strings] each carry one rule of the syntax and are looked up by key in the InfLines cases;
// changing one here changes what its case expects.
const char* const kPackage = R"(; Korvane USB network adapter
[Version]
Signature   = "$Windows NT$"
Class       = Net
ClassGUID   = {4d36e972-e325-11ce-bfc1-08002be10318}
CatalogFile = kvux64w7.cat   ; signed catalog
DriverVer   = 04/27/2015,10.5.427.2015

[Strings]
Kv     = "Korvane; Inc."
Desc   = "USB ""GbE"" Adapter"
Spaced = "  padded  " ,  plain  text  ,,""
Long   = a,\
         b, \
         c
Mixed  = pre"  quoted  "post ; comment with a "quote
"a=b"  = quoted key
a, b = c
)";

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
// the caller gets an empty InfFile, so lookups return nullptr.
InfFile Parse(std::string_view text) {
  InfFile inf;
  const InfStatus st = ParseInfText(text, inf);
  EXPECT_TRUE(st.ok()) << st.detail;
  return inf;
}

struct LineCase {
  const char* name;
  const char* section;
  const char* key;
  Fields fields;  // empty: no such line
};

// Tests and their parameter print under the case's name.
void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}

class InfLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(InfLines, SplitsKeysAndFields) {
  const InfFile inf = Parse(kPackage);
  const InfLine* line = FindInfLine(inf, GetParam().section, GetParam().key);
  // Empty can stand for "no such line" because a parsed line has at least one field, if only an
  // empty one.
  if (GetParam().fields.empty()) {
    EXPECT_EQ(line, nullptr);
    return;
  }
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->fields, GetParam().fields);
}

// In the Mixed line the lone quote after the ';' does no harm, as the scan for quotes stops where
// the comment starts. In the Spaced line ",,""" adds two empty fields, one with nothing written
// and one quoted.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfLines,
    ::testing::Values(
        LineCase{"CommentAfterAField", "Version", "CatalogFile", {"kvux64w7.cat"}},
        LineCase{"SectionAndKeyInOtherCase", "VERSION", "catalogfile", {"kvux64w7.cat"}},
        LineCase{"TwoFields", "Version", "DriverVer", {"04/27/2015", "10.5.427.2015"}},
        LineCase{"QuotedSemicolonIsNoComment", "Strings", "Kv", {"Korvane; Inc."}},
        LineCase{"DoubledQuoteInsideQuotes", "Strings", "Desc", {"USB \"GbE\" Adapter"}},
        LineCase{"BlanksKeptOnlyInsideQuotes",
                 "Strings",
                 "Spaced",
                 {"  padded  ", "plain  text", "", ""}},
        LineCase{"ContinuedOverThreeLines", "Strings", "Long", {"a", "b", "c"}},
        LineCase{"QuotesInsideAField", "Strings", "Mixed", {"pre  quoted  post"}},
        LineCase{"QuotedKey", "Strings", "a=b", {"quoted key"}},
        LineCase{"EqualsAfterACommaIsNoKey", "Strings", "a", {}},
        LineCase{"MissingKey", "Version", "Provider", {}},
        LineCase{"MissingSection", "Manufacturer", "Class", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfSections, SameNameSectionsMergeAndTheFirstLineOfAKeyCounts) {
  const InfFile inf = Parse(
      "CatalogFile = before.cat\n"  // before any section: belongs to none
      "[Version]\nCatalogFile\nCatalogFile = a.cat\n[Other]\nX=1\n"
      "[ version ]\nCatalogFile = b.cat\nDriverVer = 01/07/2013\n");
  ASSERT_EQ(inf.sections.size(), 2u);
  // The four are the bare CatalogFile without '=', a.cat, b.cat and DriverVer; the line before
  // [Version] is dropped.
  EXPECT_EQ(inf.sections[0].lines.size(), 4u);
  const InfLine* cat = FindInfLine(inf, "Version", "CatalogFile");
  ASSERT_NE(cat, nullptr);
  EXPECT_EQ(cat->fields, Fields{"a.cat"});
  EXPECT_EQ(cat->lineNumber, 4u);
  EXPECT_NE(FindInfLine(inf, "Version", "DriverVer"), nullptr);
}

// Writes code units one by one without looking at surrogate pairs, so a test can also produce a
// lone surrogate. The byte order mark comes first, in the same order as the units.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t c : text) {
    const char hi = static_cast<char>(c >> 8);
    const char lo = static_cast<char>(c & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

struct EncodingCase {
  const char* name;
  // A std::string and not a C string, because UTF-16 bytes contain zeros that would end the text
  // early.
  std::string bytes;
};

// Tests and their parameter print under the case's name.
void PrintTo(const EncodingCase& c, std::ostream* out) {
  *out << c.name;
}

class InfEncodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(InfEncodings, ReadTheSameText) {
  const InfFile inf = Parse(GetParam().bytes);
  const InfLine* line = FindInfLine(inf, "Strings", "Name");
  ASSERT_NE(line, nullptr);
  // U+1F600 is a surrogate pair in UTF-16 and four bytes in UTF-8, so the UTF-16 cases pass only
  // if the pair is joined into one character.
  EXPECT_EQ(line->fields, (Fields{"Korvane\u2122 \U0001F600", "x"}));
  EXPECT_EQ(line->lineNumber, 3u);
}

// The big-endian text ends without a line end, which also covers a last line that is not closed by
// LF.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfEncodings,
    ::testing::Values(
        EncodingCase{"Utf8", "[Strings]\n;\nName = \"Korvane\u2122 \U0001F600\", x\n"},
        EncodingCase{"Utf8WithMarkAndCrLf",
                     "\xEF\xBB\xBF[Strings]\r\n;\r\nName = \"Korvane\u2122 \U0001F600\", x\r\n"},
        EncodingCase{"Utf16LittleEndian",
                     Utf16(u"[Strings]\r\n;\r\nName = \"Korvane\u2122 \U0001F600\", x\r\n", false)},
        EncodingCase{"Utf16BigEndian",
                     Utf16(u"[Strings]\n;\nName = \"Korvane\u2122 \U0001F600\", x", true)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfEncodings, LoneSurrogateBecomesAReplacementCharacter) {
  // The hex escape stops at 'z', which is no hex digit, so the unit is D800. The z after it must
  // survive the replacement.
  const InfFile inf = Parse(Utf16(u"[S]\nK = a\xD800z\n", false));
  ASSERT_NE(FindInfLine(inf, "S", "K"), nullptr);
  EXPECT_EQ(FindInfLine(inf, "S", "K")->fields, Fields{"a\uFFFDz"});
}

struct BadCase {
  const char* name;
  std::string bytes;
  InfResult code;
  std::size_t line;
};

// Tests and their parameter print under the case's name.
void PrintTo(const BadCase& c, std::ostream* out) {
  *out << c.name;
}

class InfBadText : public ::testing::TestWithParam<BadCase> {};

// Goes through LoadInfFile and not ParseInfText, because the failure's text must also name the
// file.
TEST_P(InfBadText, IsRefusedWithTheLine) {
  TempDir dir;
  const fs::path file = dir.Write("oem1.inf", GetParam().bytes);
  InfFile inf;
  // Marks the output so that the last check can tell an untouched InfFile from a cleared one.
  inf.sections.push_back({"Kept", {}});
  const InfStatus st = LoadInfFile(file, inf);
  EXPECT_EQ(st.code, GetParam().code);
  EXPECT_EQ(st.line, GetParam().line);
  EXPECT_NE(st.detail.find(file.string()), std::string::npos) << st.detail;
  ASSERT_EQ(inf.sections.size(), 1u);  // a refused file changes nothing
}

// An open quote is reported at its own physical line: 3 in the continued case, although that
// logical line starts at 2. In OpenQuote the ';' stands inside the quote and hides nothing, and
// the continuation before it still counts as two lines, giving 4. The OddUtf16 literal ends at its
// first zero when it becomes a std::string, leaving one byte after the mark. An encoding failure
// has no line, hence 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfBadText,
    ::testing::Values(
        BadCase{"OpenQuote", "[Version]\nA = 1,\\\n  2\nB = \"x;y\n", InfResult::kMalformed, 4},
        BadCase{"OpenQuoteInAContinuedLine", "[Version]\nA = 1,\\\n  \"2\n", InfResult::kMalformed,
                3},
        BadCase{"SectionWithoutBracket", "[Version]\n\n[Strings\nA=1\n", InfResult::kMalformed, 3},
        BadCase{"OddUtf16", "\xFF\xFE[\0S\0]", InfResult::kBadEncoding, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfLoad, MissingAndUnreadableFilesAreTold) {
  TempDir dir;
  InfFile inf;
  const InfStatus missing = LoadInfFile(dir.path() / "oem9.inf", inf);
  EXPECT_EQ(missing.code, InfResult::kNotFound);
  EXPECT_NE(missing.detail.find("oem9.inf"), std::string::npos);
  // A folder with the file's name exists but cannot be read as a file, which gives kUnreadable
  // without touching any permissions.
  fs::create_directories(dir.path() / "oem8.inf");
  EXPECT_EQ(LoadInfFile(dir.path() / "oem8.inf", inf).code, InfResult::kUnreadable);
}

TEST(InfLoad, RemembersTheFile) {
  TempDir dir;
  const fs::path file = dir.Write("OEM3.INF", kPackage);
  InfFile inf;
  ASSERT_TRUE(LoadInfFile(file, inf).ok());
  EXPECT_EQ(inf.file, file);
  EXPECT_NE(FindInfLine(inf, "Version", "CatalogFile"), nullptr);
}

struct FieldCase {
  const char* name;
  const char* section;
  const char* key;
  std::size_t field;
  std::size_t bufferChars;
  InfResult code;
  // What the output holds after the call; "unchanged" is the text it had before, for the refused
  // reads.
  const char* value;
};

// Tests and their parameter print under the case's name.
void PrintTo(const FieldCase& c, std::ostream* out) {
  *out << c.name;
}

class InfFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(InfFields, ReadsOneFieldIntoABoundedBuffer) {
  const FieldCase& c = GetParam();
  const InfFile inf = Parse(kPackage);
  std::string value = "unchanged";
  EXPECT_EQ(GetInfField(inf, c.section, c.key, c.field, c.bufferChars, value), c.code);
  EXPECT_EQ(value, c.value);
}

// "kvux64w7.cat" has 12 characters, so 13 is the smallest buffer that holds it with its NUL and 12
// is one too few. DriverVer has two fields, so 3 is the first number past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfFields,
    ::testing::Values(
        FieldCase{"Catalog", "Version", "CatalogFile", 1, 4096, InfResult::kOk, "kvux64w7.cat"},
        FieldCase{"SecondField", "Version", "DriverVer", 2, 4096, InfResult::kOk, "10.5.427.2015"},
        FieldCase{"JustFits", "Version", "CatalogFile", 1, 13, InfResult::kOk, "kvux64w7.cat"},
        FieldCase{"NoRoomForTheNul", "Version", "CatalogFile", 1, 12, InfResult::kTooLong,
                  "unchanged"},
        FieldCase{"PastTheLastField", "Version", "DriverVer", 3, 4096, InfResult::kNoField,
                  "unchanged"},
        FieldCase{"FieldZeroIsTheKey", "Version", "DriverVer", 0, 4096, InfResult::kNoField,
                  "unchanged"},
        FieldCase{"NoKey", "Version", "Provider", 1, 4096, InfResult::kNoKey, "unchanged"},
        FieldCase{"NoSection", "SourceDisksFiles", "x", 1, 4096, InfResult::kNoSection,
                  "unchanged"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DateCase {
  const char* name;
  const char* text;
  bool ok;
  InfDate date;
};

// Tests and their parameter print under the case's name.
void PrintTo(const DateCase& c, std::ostream* out) {
  *out << c.name;
}

class InfDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(InfDates, ParsesMonthDayYear) {
  // A valid date that no case expects, so a refused text that still wrote part of its result would
  // show.
  InfDate date{1, 1, 1};
  ASSERT_EQ(ParseInfDate(GetParam().text, date), GetParam().ok) << GetParam().text;
  EXPECT_EQ(date, (GetParam().ok ? GetParam().date : InfDate{1, 1, 1}));
}

// The refusals differ in where they stop. "2015" and " 04" are too long for a month, "+4" has a
// fitting length but is not all digits, "2015/1" is too long for a year, and dashes leave no slash
// to split at.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfDates,
    ::testing::Values(
        DateCase{"TwoDigitMonthAndDay", "04/27/2015", true, {2015, 4, 27}},
        DateCase{"OneDigitMonthAndDay", "4/7/2015", true, {2015, 4, 7}},
        DateCase{"LastDayOfTheYear", "12/31/1999", true, {1999, 12, 31}},
        DateCase{"YearFirst", "2015/04/27", false, {}},
        DateCase{"Month13", "13/01/2015", false, {}}, DateCase{"Month0", "00/10/2015", false, {}},
        DateCase{"Day32", "04/32/2015", false, {}}, DateCase{"TwoDigitYear", "04/27/15", false, {}},
        DateCase{"Dashes", "04-27-2015", false, {}},
        DateCase{"FourParts", "04/27/2015/1", false, {}},
        DateCase{"LeadingBlank", " 04/27/2015", false, {}},
        DateCase{"Signed", "+4/27/2015", false, {}}, DateCase{"Empty", "", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfDates, CompareYearThenMonthThenDay) {
  // The earlier year wins although its month and day are both larger, so this fails if the members
  // of InfDate are put in another order.
  EXPECT_LT((InfDate{2014, 12, 31}), (InfDate{2015, 1, 1}));
  EXPECT_LT((InfDate{2015, 1, 31}), (InfDate{2015, 2, 1}));
  EXPECT_EQ((InfDate{2015, 4, 27}), (InfDate{2015, 4, 27}));
}

TEST(InfDriverVer, SplitsDateAndVersion) {
  const InfFile inf = Parse(kPackage);
  InfDriverVer ver;
  // The line is used without a null check, which relies on kPackage having a DriverVer.
  ASSERT_TRUE(ParseDriverVer(FindInfLine(inf, "Version", "DriverVer")->fields, ver));
  EXPECT_EQ(ver.date, (InfDate{2015, 4, 27}));
  EXPECT_EQ(ver.dateText, "04/27/2015");
  EXPECT_EQ(ver.version, "10.5.427.2015");

  ASSERT_TRUE(ParseDriverVer({"01/07/2013"}, ver));
  // ver still held a version from the call before, so this shows that a success replaces the whole
  // result.
  EXPECT_EQ(ver.version, "");
  EXPECT_FALSE(ParseDriverVer({}, ver));
  // The date must be the first field; it is not searched for in the others.
  EXPECT_FALSE(ParseDriverVer({"10.5.427.2015", "04/27/2015"}, ver));
}

}  // namespace KV_UNITY_ID
}  // namespace platform
