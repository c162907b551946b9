// patch64 /eeprom /clrpara and /compat on kvsim stations: records cleared to fillers with
// everything else left as it was, the compatibility sequence appended once with the node ID the
// chip runs with, and faults and a full part each ending with their code.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

// Every job record in the log closes with this. ResultLine appends it to the result, so comparing
// the end of the log proves that nothing was logged after that result.
const std::string kRecordEnd = "\n" + std::string(73, '*') + "\n\n";

// Identification code and node ID, then records of several kinds from byte 8 on.
const Bytes kContent = {
    0x29, 0x81, 0x02, 0x5A, 0x11, 0x00, 0x00, 0x40,  // header
    0x20, 0xE8, 0x5B, 0x02,                          // 8: PLA 0xE85B = 02
    0x41, 0xCF, 0xCC, 0x11, 0x22,                    // 12: USB 0xCFCC = 11 22
    0x80, 0xA4, 0x08, 0x12, 0x34,                    // 17: GPHY 0xA408
    0x00,                                            // 22: filler
    0x20, 0xE8, 0x5B, 0x05,                          // 23: PLA 0xE85B = 05
    0x21, 0xD3, 0x90, 0xAA, 0xBB,                    // 27: PLA 0xD390 = AA BB
    0x60, 0x22, 0x56, 0x78,                          // 32: UPHY 3.0 register 0x22
    0xFF,                                            // 36: end of autoload
};

const std::string kCfg =
    "NODEID = 02 5A 11 00 00 10\r\n"
    "VID = 3A 7E\r\n"
    "PID = 33 31\r\n"
    "PRODUCT = Bench Adapter\r\n"
    "VERSION_INFO = 1.019\r\n";

struct Outcome {
  int exitCode = -1;
  std::string console;
  std::string log;
};

// The tests share this order: Init makes the station, then content is laid on the image or a fault
// is added, then patch64 runs, then the image file is read back. SetUp makes only the working
// directory and the GUI setting, so a test must call Init before it touches the image.
class EepromClearCompat : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.Path() / "x64");
    root_.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
  }

  std::filesystem::path Station() const { return root_.Path() / "st"; }
  std::filesystem::path Work() const { return root_.Path() / "x64"; }
  std::filesystem::path Image() const { return Station() / "adapters" / "0" / "eeprom.bin"; }

  // The ASSERT returns from this helper only. The calling test records the failure but still goes
  // on to its next line.
  void Kvsim(const std::vector<std::string>& arguments) {
    ProcessOutcome run =
        RunProcess(KV_KVSIM_PATH, arguments, root_.Path(), {}, root_.Path() / "kvsim.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  void Init(const std::string& adapter) {
    Kvsim({"init", Station().string(), "--adapter", adapter});
  }
  void Fault(const std::string& fault) { Kvsim({"fault", Station().string(), "0", fault}); }

  // The switches go around the caller's arguments: {"/clrpara", "1", "E85B"} becomes /eeprom
  // /clrpara 1 E85B /# 0 /log /dbgmsg 10 /93c56. A test on another part must pass its type in
  // every call, since the default names the 93c56.
  Outcome Run(std::vector<std::string> arguments, const std::string& type = "/93c56") {
    arguments.insert(arguments.begin(), "/eeprom");
    for (const char* a : {"/#", "0", "/log", "/dbgmsg", "10"}) {
      arguments.push_back(a);
    }
    arguments.push_back(type);
    ProcessOutcome run = RunProcess(Patch64Program(), arguments, Work(),
                                    {"KVL_SIM=" + Station().string()}, root_.Path() / "out.txt");
    return {run.exitCode, run.output, ReadPatch64Text(Work() / "patch.log")};
  }

  Bytes ReadImage() const {
    std::ifstream file(Image(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
  }
  // Opening with `in` as well keeps the existing file from being truncated, so bytes past the end
  // of `bytes` would stay. It also means the image must already exist, which Init sees to.
  void WriteImage(const Bytes& bytes) {
    std::ofstream(Image(), std::ios::binary | std::ios::in)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // kContent over a blank part.
  Bytes PlaceContent() {
    Bytes image = ReadImage();
    // The last three bytes keep what the station gave them: on the 256-byte 93c56 these are 253 to
    // 255, the error status and the write counter among them.
    std::fill(image.begin(), image.end() - 3, 0xFF);
    std::copy(kContent.begin(), kContent.end(), image.begin());
    WriteImage(image);
    return image;
  }
  // The node ID in the chip's live address registers, as /rreg shows it.
  Bytes LiveNodeId() {
    ProcessOutcome run =
        RunProcess(Patch64Program(), {"/#", "0", "/rreg", "1", "C000", "6"}, Work(),
                   {"KVL_SIM=" + Station().string()}, root_.Path() / "rreg.txt");
    // Only the "0x" values behind this heading count. If the heading is missing or fewer than six
    // values follow, the result is shorter than six bytes, so the caller has to check its size.
    const size_t value = run.output.find("Value = \n");
    Bytes bytes;
    for (size_t at = run.output.find("0x", value);
         value != std::string::npos && at != std::string::npos && bytes.size() < 6;
         at = run.output.find("0x", at + 2)) {
      bytes.push_back(static_cast<uint8_t>(std::stoul(run.output.substr(at + 2, 2), nullptr, 16)));
    }
    return bytes;
  }
  // Binary mode keeps the CRLF line ends of kCfg as they are on every platform.
  void WriteCfg() { std::ofstream(Work() / "EE3330vB.cfg", std::ios::binary) << kCfg; }

  // The code is printed as two upper-case hex digits: 109 gives "#00 Result = 0x6D" and 100 gives
  // "0x64".
  static std::string ResultLine(int code) {
    char line[32];
    std::snprintf(line, sizeof line, "\n#00 Result = 0x%02X", code);
    return line + kRecordEnd;
  }
  static bool EndsWith(const std::string& text, const std::string& tail) {
    // The size check comes first because the subtraction behind it would wrap around for a text
    // shorter than the tail.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  TempDir root_;
};

struct ClearCase {
  const char* name;
  std::vector<std::string> arguments;             // of /clrpara
  std::vector<std::pair<size_t, size_t>> voided;  // [first, last] byte ranges that become 0x00
};

// GoogleTest finds this by argument lookup and shows the case by name instead of dumping its
// bytes.
void PrintTo(const ClearCase& c, std::ostream* os) {
  *os << c.name;
}

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class EepromClearPara : public EepromClearCompat,
                        public ::testing::WithParamInterface<ClearCase> {};

TEST_P(EepromClearPara, VoidsExactlyTheMatchingRecords) {
  const ClearCase& c = GetParam();
  Init("chip=KVL3330AM,eeprom=93c56");
  const Bytes before = PlaceContent();
  std::vector<std::string> arguments{"/clrpara"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  Outcome run = Run(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_TRUE(EndsWith(run.log, ResultLine(0))) << run.log;

  Bytes expected = before;
  // The ranges include their last byte, hence the + 1: {8, 11} clears the four bytes 8, 9, 10 and
  // 11. A case without ranges expects the image unchanged.
  for (const auto& [first, last] : c.voided) {
    std::fill(expected.begin() + static_cast<long>(first),
              expected.begin() + static_cast<long>(last) + 1, 0x00);
  }
  // The whole image is compared, so clearing must leave the header, the 0xFF end and the status
  // and counter bytes alone too.
  EXPECT_EQ(ReadImage(), expected) << "only the matching records become fillers";

  Outcome read = Run({"/r"});
  EXPECT_EQ(read.exitCode, 0) << read.console;
  EXPECT_NE(read.console.find("NODEID = 02 5A 11 00 00 40"), std::string::npos) << read.console;
  EXPECT_EQ(ReadImage(), expected) << "the cleared content parses without repairs";
}

// The first argument adds up record kinds as bits: 1 takes PLA, 4 takes GPHY, and 6 takes USB and
// GPHY together. The second, if given, narrows them to one hex address: "1", "E85B" hits the
// records at bytes 8 and 23 but not the PLA record at 27, whose address is D390. Ranges are
// offsets into kContent and must move with it. Matching nothing still counts as success.
INSTANTIATE_TEST_SUITE_P(
    Cases, EepromClearPara,
    ::testing::Values(ClearCase{"PlaAtOneAddress", {"1", "E85B"}, {{8, 11}, {23, 26}}},
                      ClearCase{"EveryPlaRecord", {"1"}, {{8, 11}, {23, 26}, {27, 31}}},
                      ClearCase{"UsbAndGphyAtAnyAddress", {"6"}, {{12, 16}, {17, 21}}},
                      ClearCase{"GphyAtItsAddress", {"4", "A408"}, {{17, 21}}},
                      ClearCase{"Uphy30ByRegisterNumber", {"10", "22"}, {{32, 35}}},
                      ClearCase{"KindMatchesButAddressDoesNot", {"3", "D391"}, {}},
                      ClearCase{"NothingOfTheKind", {"20"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Content without an end: fillers up to a PLA record whose last bytes would lie on the error
// status byte behind the limit. That record is no record; the tail stays as it was.
TEST_F(EepromClearCompat, ClearLeavesARecordRunningIntoTheTailAlone) {
  Init("chip=KVL3330AM,eeprom=93c56");
  Bytes image = PlaceContent();
  // This also overwrites the 0xFF at byte 36, so a walk from byte 8 finds no end before it reaches
  // the record at 247.
  std::fill(image.begin() + 8, image.begin() + 247, 0x00);
  // 0x23 announces four data bytes, as 0x20 announces one and 0x21 two in kContent. With its three
  // leading bytes the record takes seven, so its last falls on byte 253. Its kind is PLA, so
  // /clrpara 1 would clear it if it counted as a record.
  const Bytes record{0x23, 0xE8, 0x18, 0x0A, 0x02, 0xFB, 0x03};  // bytes 247-253
  std::copy(record.begin(), record.end(), image.begin() + 247);
  WriteImage(image);
  Outcome run = Run({"/clrpara", "1"});
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_EQ(ReadImage(), image);
}

struct FaultCase {
  const char* name;
  const char* fault;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class EepromClearParaFault : public EepromClearCompat,
                             public ::testing::WithParamInterface<FaultCase> {};

TEST_P(EepromClearParaFault, FailsWithTheClearCodeAndNeverReportsSuccess) {
  Init("chip=KVL3330AM,eeprom=93c56");
  PlaceContent();
  // The fault comes after the content, which is written straight into the image file, and before
  // the only run that it should disturb.
  Fault(GetParam().fault);
  Outcome run = Run({"/clrpara", "1"});
  EXPECT_EQ(run.exitCode, 109) << run.console;
  EXPECT_TRUE(EndsWith(run.log, ResultLine(109))) << run.log;
  EXPECT_EQ(run.console.find("PG EEPROM is Successful"), std::string::npos) << run.console;
  EXPECT_NE(run.console.find("PG EEPROM is Failed!!!"), std::string::npos) << run.console;
}

// Words are 16 bits wide and numbered in hex, and the faulty ones lie in PLA records that the run
// must clear. Word D is bytes 26 and 27, the end of one record and the start of the next; words
// 4-5 are bytes 8 to 11, the whole first record.
INSTANTIATE_TEST_SUITE_P(
    Cases, EepromClearParaFault,
    ::testing::Values(FaultCase{"WordNeverReadsBackRight", "eeprom-wrong,word=D,count=ever"},
                      FaultCase{"WriteLost", "eeprom-lost,word=4-5,count=ever"},
                      FaultCase{"BusyNeverClearsOnWrite", "eeprom-busy,cmd=write"}),
    [](const auto& info) { return std::string(info.param.name); });

// The compatibility sequence: where it starts in `image`, or npos.
size_t CompatAt(const Bytes& image) {
  // Only the first six bytes are matched, and only the first hit is returned. A hit shows where
  // the sequence starts, not that it is complete or present just once; the tests check that
  // through its last record, the byte behind it or the whole image.
  const Bytes head{0x5F, 0xF8, 0x00, 0xD0, 0x3F, 0xAC};
  const auto at = std::search(image.begin(), image.end(), head.begin(), head.end());
  return at == image.end() ? std::string::npos : static_cast<size_t>(at - image.begin());
}

// On a blank part: the identification code, the node ID the chip runs with, the sequence and the
// version record; the second run finds the sequence and writes nothing.
TEST_F(EepromClearCompat, CompatOnABlankPartWritesTheSequenceOnceWithTheLiveNodeId) {
  Init("chip=KVL3330AM,eeprom=93c56");
  // Read before /compat, while the part is still blank, so the header is compared with an ID that
  // cannot have come from the EEPROM.
  const Bytes live = LiveNodeId();
  ASSERT_EQ(live.size(), 6u);

  Outcome first = Run({"/compat"});
  ASSERT_EQ(first.exitCode, 0) << first.console;
  EXPECT_TRUE(EndsWith(first.log, ResultLine(0))) << first.log;
  EXPECT_NE(first.console.find("Write Patch to Eeprom Successfully!!!"), std::string::npos);
  const Bytes image = ReadImage();
  Bytes header{0x29, 0x81};
  header.insert(header.end(), live.begin(), live.end());
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 8), header);
  EXPECT_EQ(CompatAt(image), 8u);
  EXPECT_EQ(Bytes(image.begin() + 8 + 174, image.begin() + 8 + 179),
            (Bytes{0x21, 0xD3, 0x90, 0x00, 0x00}))
      << "179 bytes, the last record clearing PLA 0xD390";
  // The sequence fills bytes 8 to 186, so the seven-byte version record takes 187 to 193 and the
  // end marker 194.
  EXPECT_EQ(Bytes(image.begin() + 187, image.begin() + 195),
            (Bytes{0x23, 0xE8, 0x18, 0x0A, 0x02, 0xFB, 0x03, 0xFF}))
      << "the version record behind it, then the end";
  EXPECT_EQ(image[255], 0xFE) << "one write counted";

  Outcome second = Run({"/compat"});
  ASSERT_EQ(second.exitCode, 0) << second.console;
  EXPECT_NE(second.console.find("Same patch exist!!!"), std::string::npos) << second.console;
  EXPECT_EQ(ReadImage(), image) << "nothing written the second time";

  Outcome read = Run({"/r"});
  EXPECT_EQ(read.exitCode, 0) << read.console << "the content with the sequence parses";
}

TEST_F(EepromClearCompat, CompatAppendsBehindWrittenContentAndKeepsIt) {
  Init("chip=KVL3330AM,eeprom=93c56");
  WriteCfg();
  ASSERT_EQ(Run({"/w"}).exitCode, 0);
  const Bytes written = ReadImage();
  // The search starts behind the header, so a 0xFF in the node ID cannot pass for the end. It does
  // rely on kCfg producing no record with a 0xFF in it, which would be taken for the end too
  // early.
  const size_t end =
      static_cast<size_t>(std::find(written.begin() + 8, written.end(), 0xFF) - written.begin());

  Outcome run = Run({"/compat"});
  ASSERT_EQ(run.exitCode, 0) << run.console;
  const Bytes image = ReadImage();
  // The sequence starts on the old end marker and overwrites it; a marker left in front would end
  // the autoload before the sequence.
  EXPECT_EQ(CompatAt(image), end);
  EXPECT_EQ(Bytes(image.begin(), image.begin() + static_cast<long>(end)),
            Bytes(written.begin(), written.begin() + static_cast<long>(end)))
      << "the node ID and the records in front are kept";
  EXPECT_EQ(image[static_cast<long>(end) + 179], 0xFF)
      << "the version record is there already, so the sequence ends the content";
}

TEST_F(EepromClearCompat, CompatOnAFullPartFailsWithoutTouchingIt) {
  // A 93c46 holds 128 bytes, so the 179-byte sequence cannot fit whatever the CFG leaves free.
  Init("chip=KVL3330AM,eeprom=93c46");
  WriteCfg();
  ASSERT_EQ(Run({"/w"}, "/93c46").exitCode, 0);
  const Bytes before = ReadImage();
  Outcome run = Run({"/compat"}, "/93c46");
  EXPECT_EQ(run.exitCode, 100) << run.console;
  EXPECT_TRUE(EndsWith(run.log, ResultLine(100))) << run.log;
  // Console and log word this message differently, down to the punctuation, so each is matched
  // with its own text.
  EXPECT_NE(run.console.find("Can not Write the patch. Eeprom is full!!\n"), std::string::npos);
  EXPECT_NE(run.log.find("Can not Write the patch, Eeprom is full!!!\n"), std::string::npos);
  EXPECT_EQ(ReadImage(), before);
}

TEST_F(EepromClearCompat, CompatThatLosesAWordFailsAndSaysSo) {
  Init("chip=KVL3330AM,eeprom=93c56");
  WriteCfg();
  ASSERT_EQ(Run({"/w"}).exitCode, 0);
  // Added after /w so that the CFG write succeeds. Words 3C-46 are bytes 120 to 141. The sequence
  // starts at byte 8 or later and must fit in 256 bytes, so these words fall inside it wherever
  // the CFG's records end.
  Fault("eeprom-lost,word=3C-46,count=ever");
  Outcome run = Run({"/compat"});
  EXPECT_NE(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("Write Patch to Eeprom failed!!!"), std::string::npos) << run.console;
  EXPECT_EQ(run.console.find("PG EEPROM is Successful"), std::string::npos);
}

}  // namespace KV_UNITY_ID
