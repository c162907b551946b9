/*
 * Checks the registry store against real files in a temporary directory: lookups, buffer limits,
 * malformed input, finding the file through the host profile, and writes that succeed or fail.
 * Most tests start from kStore, which RegistryFixture writes out and loads, and address keys below
 * kClass through its Open helper. The larger groups are tables of cases run by one parameterized
 * body. Write tests compare the whole file text, so a change to any other line shows up as well.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/ascii_case.h"
#include "platform/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace KV_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::FileSizeLimit;

// A raw string, so its single backslashes stand exactly as in a key line; only names and values
// inside quotes double them in the file.
const std::string kClass =
    R"(HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318})";

// `text` with every "%C" replaced by the class key path.
std::string WithClass(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // At the last character substr returns just that one character, so the comparison fails
    // without reading past the end.
    if (text.substr(i, 2) == "%C") {
      out += kClass;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Three driver instances: 0001 and 0002 with their own sections, 0000 only named through a key
// below it; 0002 carries a hex value over two lines. Every line the writer must keep is here.
const std::string kStore = WithClass(R"(REGEDIT4

; network adapters
[%C]
"Class"="Net"
@="Network adapters"

[%C\0001]
"ComponentId"="usb\\vid_1a2b&pid_0330"
"*SelectiveSuspend"="1"
"BusType"=dword:00000005
"InfPath"="C:\\Windows\\INF\\\"oem3\".inf"
; end of 0001

[%C\0000\Ndi\Params]
"Note"="0000 is named only through its subkeys"

[%C\0002]
"ComponentId"="PCI\\VEN_E7B4&DEV_0C3B"
"Blob"=hex:01,02,03,\
  04,05
"*SelectiveSuspend"="0"
)");

// Puts a '\r' before every '\n' without looking at what is there, so the input must still have
// plain '\n' line ends.
std::string WithCrLf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

// Opened in binary mode so that line ends arrive as they are on disk and the CRLF cases compare
// exactly.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Changes the first occurrence only, so `from` must be long enough to pick out the right place: in
// kStore the setting "1" of *SelectiveSuspend occurs once, under 0001. When `from` is missing the
// check reports it, and replace then throws because npos lies past the end.
std::string Replace(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// Holds one store and the file behind it. Tests call Load first; Open looks keys up in store_ and
// would find nothing before that.
class RegistryFixture : public ::testing::Test {
 protected:
  void Load(const std::string& text) {
    file_ = dir_.Write("registry.reg", text);
    const RegStatus st = RegistryStore::Load(file_, store_);
    ASSERT_TRUE(st.ok()) << st.detail;
  }
  // An empty `subkey` opens the class key itself; otherwise a backslash joins the two parts. The
  // returned key is only a path, so it can also be used with another store or after a write.
  RegKey Open(std::string_view subkey) {
    RegKey key;
    const RegStatus st =
        store_.OpenKey(kClass + (subkey.empty() ? "" : "\\") + std::string(subkey), key);
    EXPECT_TRUE(st.ok()) << st.detail;
    return key;
  }

  TempDir dir_;
  fs::path file_;
  RegistryStore store_;
};

// 0000 has no section of its own and counts because of the line for 0000\Ndi\Params, which also
// gives it its place between 0001 and 0002. Ndi and Params lie deeper and are not counted.
TEST_F(RegistryFixture, ListsDirectSubkeysInTheOrderTheFileNamesThem) {
  Load(kStore);
  RegKey key;
  ASSERT_TRUE(store_.OpenKey(AsciiLower(kClass), key).ok());
  EXPECT_EQ(key.path, kClass);  // the file's spelling
  std::uint32_t count = 0;
  ASSERT_TRUE(store_.CountSubKeys(key, count).ok());
  ASSERT_EQ(count, 3u);
  const char* expected[] = {"0001", "0000", "0002"};
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    ASSERT_TRUE(store_.EnumSubKey(key, i, 256, name).ok());
    EXPECT_EQ(name, expected[i]);
  }
  std::string name;
  // With three subkeys the valid indexes are 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(store_.EnumSubKey(key, 3, 256, name).code, RegResult::kNoMoreItems);
}

TEST_F(RegistryFixture, OpensKeysLevelByLevelOrSeveralAtOnce) {
  Load(kStore);
  RegKey hklm;
  ASSERT_TRUE(store_.OpenKey(kLocalMachine, hklm).ok());
  RegKey cls;
  // The + 1 skips the backslash after the root name, because OpenSubKey puts in its own.
  ASSERT_TRUE(store_.OpenSubKey(hklm, kClass.substr(kLocalMachine.size() + 1), cls).ok());
  RegKey ndi;
  // Ndi appears only as a middle level of a longer path, so opening it shows that levels in
  // between get nodes. The result carries the file's "Ndi", not the "NDI" asked for.
  ASSERT_TRUE(store_.OpenSubKey(cls, "0000\\NDI", ndi).ok());
  EXPECT_EQ(ndi.path, kClass + "\\0000\\Ndi");
  RegKey missing;
  const RegStatus st = store_.OpenSubKey(cls, "0003", missing);
  EXPECT_EQ(st.code, RegResult::kNotFound);
  EXPECT_NE(st.detail.find(file_.string()), std::string::npos) << st.detail;
  // "000" begins the names of all three subkeys but is none of them: paths must match as a whole.
  EXPECT_EQ(store_.OpenSubKey(cls, "000", missing).code, RegResult::kNotFound);
}

// "0001" has four characters and needs five with the NUL, so 4 and 5 are the two sides of the
// limit. The refused call must leave the caller's string alone.
TEST_F(RegistryFixture, SubkeyNameLongerThanTheBufferIsRefused) {
  Load(kStore);
  const RegKey key = Open("");
  std::string name = "unchanged";
  EXPECT_EQ(store_.EnumSubKey(key, 0, 4, name).code, RegResult::kMoreData);
  EXPECT_EQ(name, "unchanged");
  ASSERT_TRUE(store_.EnumSubKey(key, 0, 5, name).ok());
  EXPECT_EQ(name, "0001");
}

// One read from kStore. For a case that must fail, `expected` is "unchanged", the text the test
// puts into the result beforehand.
struct ReadCase {
  const char* name;
  const char* subkey;
  const char* value;
  std::size_t bufferSize;
  RegResult code;
  const char* expected;
};

// Tests and their parameter print under the case's name.
void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.name;
}

class RegistryRead : public RegistryFixture, public ::testing::WithParamInterface<ReadCase> {};

// Checks code and text together, so a failing read that still wrote to its output would be caught.
TEST_P(RegistryRead, ReadsStringValues) {
  Load(kStore);
  const ReadCase& c = GetParam();
  std::string value = "unchanged";
  const RegStatus st = store_.ReadString(Open(c.subkey), c.value, c.bufferSize, value);
  EXPECT_EQ(st.code, c.code) << st.detail;
  EXPECT_EQ(value, c.expected);
}

// The ComponentId of 0001 is 21 characters long once its doubled backslash is read as one, so a
// buffer of 22 just holds it with the NUL and 21 does not. For 0000 the key is found, and it is
// the value that is missing. The last case uses an empty subkey and an empty name to read the
// class key's "@" line.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryRead,
    ::testing::Values(
        ReadCase{"ComponentId", "0001", "ComponentId", 256, RegResult::kOk,
                 R"(usb\vid_1a2b&pid_0330)"},
        ReadCase{"NameInOtherCase", "0001", "COMPONENTID", 256, RegResult::kOk,
                 R"(usb\vid_1a2b&pid_0330)"},
        ReadCase{"JustFitsTheBuffer", "0001", "ComponentId", 22, RegResult::kOk,
                 R"(usb\vid_1a2b&pid_0330)"},
        ReadCase{"NoRoomForTheNul", "0001", "ComponentId", 21, RegResult::kMoreData, "unchanged"},
        ReadCase{"SelectiveSuspendOn", "0001", "*SelectiveSuspend", 4, RegResult::kOk, "1"},
        ReadCase{"EscapedQuotesAndBackslashes", "0001", "InfPath", 256, RegResult::kOk,
                 R"(C:\Windows\INF\"oem3".inf)"},
        ReadCase{"DwordIsNoString", "0001", "BusType", 256, RegResult::kWrongType, "unchanged"},
        ReadCase{"HexIsNoString", "0002", "Blob", 256, RegResult::kWrongType, "unchanged"},
        ReadCase{"ValueAfterAHexContinuation", "0002", "*SelectiveSuspend", 4, RegResult::kOk, "0"},
        ReadCase{"MissingValue", "0001", "DriverDesc", 256, RegResult::kNotFound, "unchanged"},
        ReadCase{"KeyOnlyNamedThroughSubkeysHasNoValues", "0000", "ComponentId", 256,
                 RegResult::kNotFound, "unchanged"},
        ReadCase{"DefaultValue", "", "", 256, RegResult::kOk, "Network adapters"}),
    [](const auto& info) { return std::string(info.param.name); });

// The key 0000 has a section on each side of 0001, the second in lower case. Both must land in one
// node, giving two subkeys rather than three, and the later "0" must win although its value name
// is spelled differently too.
TEST_F(RegistryFixture, KeyInTwoSectionsIsOneKeyAndItsLastSettingCounts) {
  Load("REGEDIT4\n[" + kClass + "\\0000]\n\"*SelectiveSuspend\"=\"1\"\n[" + kClass + "\\0001]\n[" +
       AsciiLower(kClass) + "\\0000]\n\"*selectivesuspend\"=\"0\"\n");
  std::uint32_t count = 0;
  store_.CountSubKeys(Open(""), count);
  EXPECT_EQ(count, 2u);
  std::string value;
  ASSERT_TRUE(store_.ReadString(Open("0000"), "*SelectiveSuspend", 4, value).ok());
  EXPECT_EQ(value, "0");
}

// `line` is the 1-based number of the line that must be reported, with blank lines counted.
struct MalformedCase {
  const char* name;
  std::string text;
  std::size_t line;
};

// Tests and their parameter print under the case's name.
void PrintTo(const MalformedCase& c, std::ostream* out) {
  *out << c.name;
}

class RegistryMalformed : public ::testing::TestWithParam<MalformedCase> {};

// The message must also name the place as "file:line: ", so the same number is checked in the
// status field and in the text.
TEST_P(RegistryMalformed, IsRefusedWithTheLineNumber) {
  TempDir dir;
  const fs::path file = dir.Write("registry.reg", GetParam().text);
  RegistryStore store;
  const RegStatus st = RegistryStore::Load(file, store);
  EXPECT_EQ(st.code, RegResult::kMalformed);
  EXPECT_EQ(st.line, GetParam().line);
  EXPECT_NE(st.detail.find(file.string() + ":" + std::to_string(GetParam().line) + ": "),
            std::string::npos)
      << st.detail;
}

const std::string kKeyLine = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryMalformed,
    ::testing::Values(
        MalformedCase{"EmptyFile", "", 1},
        MalformedCase{"OtherHeader", "Windows Registry Editor Version 5.00\n" + kKeyLine, 1},
        MalformedCase{"ValueBeforeAnyKey", "REGEDIT4\n\n\"A\"=\"1\"\n", 3},
        MalformedCase{"UnterminatedString", "REGEDIT4\n" + kKeyLine + "\"A\"=\"1\n", 3},
        MalformedCase{"SingleBackslash",
                      "REGEDIT4\n" + kKeyLine +
                          R"("A"="usb\vid_1")"
                          "\n",
                      3},
        MalformedCase{"TextAfterString", "REGEDIT4\n" + kKeyLine + "\"A\"=\"1\" ; on\n", 3},
        MalformedCase{"NameWithoutEquals", "REGEDIT4\n" + kKeyLine + "\"A\" \"1\"\n", 3},
        MalformedCase{"NameWithoutData", "REGEDIT4\n" + kKeyLine + "\"A\"=\n", 3},
        MalformedCase{"UnquotedLine", "REGEDIT4\n" + kKeyLine + "\n\nA=1\n", 5},
        MalformedCase{"KeyDeletion", "REGEDIT4\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n", 2},
        MalformedCase{"UnknownRoot", "REGEDIT4\n[HKEY_LOCAL_MACHIN\\SOFTWARE]\n", 2},
        MalformedCase{"EmptyKeyName", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\\\SOFTWARE]\n", 2},
        MalformedCase{"TrailingBackslash", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\]\n", 2},
        MalformedCase{"KeyWithoutBracket", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\n", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Puts the tolerated variations into one file: a byte order mark, blanks after the header and
// around the key line, an indented comment, blanks around '=' and a last line without a line end.
// The lookups use lower case for the key and the value name as well.
TEST(RegistryFormat, AcceptsByteOrderMarkCrLfBlanksAndNoFinalLineEnd) {
  TempDir dir;
  const fs::path file =
      dir.Write("registry.reg",
                "\xEF\xBB\xBFREGEDIT4 \r\n\r\n  [HKEY_LOCAL_MACHINE\\SOFTWARE\\A]  \r\n"
                "\t; indented comment\r\n\"V\" = \"x y\"");
  RegistryStore store;
  ASSERT_TRUE(RegistryStore::Load(file, store).ok());
  RegKey key;
  ASSERT_TRUE(store.OpenKey("hkey_local_machine\\software\\a", key).ok());
  std::string value;
  ASSERT_TRUE(store.ReadString(key, "v", 16, value).ok());
  EXPECT_EQ(value, "x y");
}

// One way of setting up a station. A case that expects kOk must name a storeFile, since the test
// builds the expected path from it.
struct SourceCase {
  const char* name;
  const char* hostJson;   // nullptr: no host.json
  const char* storeFile;  // below the station, nullptr: none written
  bool station;
  RegResult code;
};

// Tests and their parameter print under the case's name.
void PrintTo(const SourceCase& c, std::ostream* out) {
  *out << c.name;
}

class RegistrySource : public ::testing::TestWithParam<SourceCase> {};

// The station is always given as the relative "st", and only `station` decides whether that
// directory exists. A success must report the file's full path, and a failure must carry some
// detail text.
TEST_P(RegistrySource, FindsTheStoreThroughTheHostProfile) {
  const SourceCase& c = GetParam();
  TempDir dir;
  if (c.station) {
    fs::create_directories(dir.path() / "st");
  }
  if (c.hostJson != nullptr) {
    dir.Write("st/host.json", c.hostJson);
  }
  if (c.storeFile != nullptr) {
    dir.Write(fs::path("st") / c.storeFile, kStore);
  }
  HostEnvironment env;
  env.currentDir = dir.path();
  env.kvlSim = "st";
  RegistryStore store;
  const RegStatus st = RegistryStore::Open(env, store);
  EXPECT_EQ(st.code, c.code) << st.detail;
  if (st.ok()) {
    EXPECT_EQ(store.file(), dir.path() / "st" / c.storeFile);
  } else {
    EXPECT_FALSE(st.detail.empty());
  }
}

// Without a host.json, or with one that names no registry, the store is registry.reg. Writing
// registry.reg/x turns that name into a directory, which must count as unreadable and not as
// missing. In the last case a good store file is present, so the error can only come from the
// profile.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrySource,
    ::testing::Values(SourceCase{"DefaultName", nullptr, "registry.reg", true, RegResult::kOk},
                      SourceCase{"NamedByTheProfile", R"({"registry": "hive/other.reg"})",
                                 "hive/other.reg", true, RegResult::kOk},
                      SourceCase{"NoStation", nullptr, nullptr, false, RegResult::kNotFound},
                      SourceCase{"StationWithoutStore", "{}", nullptr, true, RegResult::kNotFound},
                      SourceCase{"StoreIsAFolder", "{}", "registry.reg/x", true,
                                 RegResult::kUnreadable},
                      SourceCase{"BrokenHostProfile", R"({"registry": 1})", "registry.reg", true,
                                 RegResult::kUnreadable}),
    [](const auto& info) { return std::string(info.param.name); });

// `before` and `after` are complete file texts; `value` is the name to set and `data` its new
// text, both unescaped.
struct WriteCase {
  const char* name;
  std::string before;
  const char* subkey;
  const char* value;
  const char* data;
  std::string after;
};

// Tests and their parameter print under the case's name.
void PrintTo(const WriteCase& c, std::ostream* out) {
  *out << c.name;
}

class RegistryWrite : public RegistryFixture, public ::testing::WithParamInterface<WriteCase> {};

// The key is opened before the write and used again after it, which works because it holds a path
// and no position in the file.
TEST_P(RegistryWrite, ChangesOnlyTheOneValue) {
  const WriteCase& c = GetParam();
  Load(c.before);
  const RegKey key = Open(c.subkey);
  const RegStatus st = store_.WriteString(key, c.value, c.data);
  ASSERT_TRUE(st.ok()) << st.detail;
  EXPECT_EQ(ReadAll(file_), c.after);
  std::string value;
  ASSERT_TRUE(store_.ReadString(key, c.value, 256, value).ok());  // the store sees its write
  EXPECT_EQ(value, c.data);
  // The directory must hold the registry file alone, so a temporary file left behind by the
  // replacement would fail the test.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

const std::string kTail = "\"*SelectiveSuspend\"=\"0\"\n";

// Names given in another case keep the file's spelling, and the two Blob lines become one. A new
// value goes right after the last one, ahead of the comment "; end of 0001", or straight below the
// header when the key has none. The key 0000 of kStore gets a new section after a blank line. When
// the file lacks a final line end, the old last line gains one and the new line goes without.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryWrite,
    ::testing::Values(
        WriteCase{"ReplaceInPlace", kStore, "0001", "*SelectiveSuspend", "0",
                  Replace(kStore, R"("*SelectiveSuspend"="1")", R"("*SelectiveSuspend"="0")")},
        WriteCase{
            "ReplaceKeepsCrLf", WithCrLf(kStore), "0001", "*selectivesuspend", "0",
            WithCrLf(Replace(kStore, R"("*SelectiveSuspend"="1")", R"("*SelectiveSuspend"="0")"))},
        WriteCase{"ReplaceValueOverSeveralLines", kStore, "0002", "BLOB", "x",
                  Replace(kStore, "\"Blob\"=hex:01,02,03,\\\n  04,05\n", "\"Blob\"=\"x\"\n")},
        WriteCase{"AddAfterTheLastValueOfTheKey", kStore, "0001", "DriverDesc", "A \"b\" \\c",
                  Replace(kStore, ".inf\"\n; end of 0001",
                          ".inf\"\n\"DriverDesc\"=\"A \\\"b\\\" \\\\c\"\n; end of 0001")},
        WriteCase{"AddToAKeyWithoutValues", "REGEDIT4\r\n[" + kClass + "\\0000]\r\n\r\n", "0000",
                  "*SelectiveSuspend", "0",
                  "REGEDIT4\r\n[" + kClass + "\\0000]\r\n\"*SelectiveSuspend\"=\"0\"\r\n\r\n"},
        WriteCase{"AddASectionForAKeyNamedOnlyThroughSubkeys", kStore, "0000", "*SelectiveSuspend",
                  "0", kStore + "\n[" + kClass + "\\0000]\n" + kTail},
        WriteCase{"NoFinalLineEndStaysThatWay", "REGEDIT4\n[" + kClass + "\\0000]\n\"A\"=\"1\"",
                  "0000", "B", "2", "REGEDIT4\n[" + kClass + "\\0000]\n\"A\"=\"1\"\n\"B\"=\"2\""},
        WriteCase{"DefaultValue", kStore, "", "", "Adapters",
                  Replace(kStore, "@=\"Network adapters\"", "@=\"Adapters\"")},
        WriteCase{"LastOfTwoSettingsIsReplaced",
                  "REGEDIT4\n[" + kClass + "\\0000]\n\"A\"=\"1\"\n\"A\"=\"2\"\n", "0000", "A", "3",
                  "REGEDIT4\n[" + kClass + "\\0000]\n\"A\"=\"1\"\n\"A\"=\"3\"\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// store_ is loaded before `other` writes, so its own lines still say "0" for 0002. Had its write
// used those lines, the "1" would be lost; a third store reads the file afresh to see both
// changes.
TEST_F(RegistryFixture, WriteKeepsWhatAnotherProcessWroteMeanwhile) {
  Load(kStore);
  RegistryStore other;
  ASSERT_TRUE(RegistryStore::Load(file_, other).ok());
  ASSERT_TRUE(other.WriteString(Open("0002"), "*SelectiveSuspend", "1").ok());
  ASSERT_TRUE(store_.WriteString(Open("0001"), "*SelectiveSuspend", "0").ok());
  RegistryStore check;
  ASSERT_TRUE(RegistryStore::Load(file_, check).ok());
  std::string value;
  check.ReadString(Open("0001"), "*SelectiveSuspend", 4, value);
  EXPECT_EQ(value, "0");
  check.ReadString(Open("0002"), "*SelectiveSuspend", 4, value);
  EXPECT_EQ(value, "1");
}

// `code` tells which step of the write must stop it, while the file has to come out the same in
// every case.
struct WriteFailureCase {
  const char* name;
  const char* data;
  std::string fileMeanwhile;  // empty: the file is not touched after loading
  bool diskFull;
  RegResult code;
};

// Tests and their parameter print under the case's name.
void PrintTo(const WriteFailureCase& c, std::ostream* out) {
  *out << c.name;
}

class RegistryWriteFailure : public RegistryFixture,
                             public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(RegistryWriteFailure, LeavesTheFileAsItWas) {
  const WriteFailureCase& c = GetParam();
  Load(kStore);
  // Opened from the first version of the file, so the key can name something that the changed file
  // no longer has.
  const RegKey key = Open("0001");
  // The file as it stands right before the write: the text put there meanwhile, or else kStore.
  const std::string expected = c.fileMeanwhile.empty() ? kStore : c.fileMeanwhile;
  if (!c.fileMeanwhile.empty()) {
    dir_.Write("registry.reg", c.fileMeanwhile);
  }
  RegStatus st;
  {
    // kStore is far longer than 64 bytes, so its replacement cannot be written in full under the
    // limit. The inner block ends the limit's life before the checks run.
    FileSizeLimit limit(c.diskFull ? 64 : RLIM_INFINITY);
    st = store_.WriteString(key, "*SelectiveSuspend", c.data);
  }
  EXPECT_EQ(st.code, c.code) << st.detail;
  EXPECT_FALSE(st.detail.empty());
  EXPECT_EQ(ReadAll(file_), expected);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

// The line break is refused before the file is read again. FileBrokenMeanwhile fails on that
// reading, at the unquoted A=1, and KeyRemovedMeanwhile at the key lookup that follows. The last
// case also gives kMalformed but gets further: the changed file loads, and only reading the new
// value back shows the problem.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryWriteFailure,
    ::testing::Values(WriteFailureCase{"LineBreakInValue", "0\r\n\"x\"=\"1", "", false,
                                       RegResult::kInvalidParameter},
                      WriteFailureCase{"DiskFull", "0", "", true, RegResult::kWriteFailed},
                      WriteFailureCase{"FileBrokenMeanwhile", "0",
                                       "REGEDIT4\n[" + kClass + "\\0001]\nA=1\n", false,
                                       RegResult::kMalformed},
                      WriteFailureCase{"KeyRemovedMeanwhile", "0",
                                       "REGEDIT4\n[" + kClass + "\\0002]\n", false,
                                       RegResult::kNotFound},
                      // The new line would read as the rest of the hex value.
                      WriteFailureCase{"LastValueGoesOnPastTheEnd", "0",
                                       "REGEDIT4\n[" + kClass + "\\0001]\n\"Blob\"=hex:01,\\\n",
                                       false, RegResult::kMalformed}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
}  // namespace platform
