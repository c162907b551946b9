// patch64 /eeprom on kvsim stations: the CFG written into the emulated part, the content read,
// dumped, loaded and compared, and bad input and faults each ending with its code while the
// EEPROM and the CFG file stay whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

// Runs the real patch64 as a child process against a simulated station built in a temporary
// directory. Each test first has kvsim create the station, then puts a CFG in the working
// directory, runs patch64 and judges it from the outside: exit code, console text, and where they
// matter patch.log, the CFG file and the raw bytes of eeprom.bin. State passes from one run to the
// next only through those files, so the order of the steps matters. The image is edited directly
// only while no patch64 is running.
const std::string kRecordEnd = "\n" + std::string(73, '*') + "\n\n";
// The node ID ends in 10, so one good write leaves 11 in the file and a second leaves 12; several
// tests count on this. VID and PID stand high byte first here but low byte first in the EEPROM.
// Version 1.019 is found there as FB 03, which is 0x03FB = 1019.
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

using Bytes = std::vector<uint8_t>;

class EepromFlow : public ::testing::Test {
 protected:
  // The CFG directory x64 must exist before anything runs in it. The GUI file goes one level
  // higher, into the root, which is also why tests reach extra CFG files as "../same.cfg".
  void SetUp() override {
    std::filesystem::create_directories(root_.Path() / "x64");
    root_.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
  }

  std::filesystem::path Station() const { return root_.Path() / "st"; }
  std::filesystem::path Work() const { return root_.Path() / "x64"; }
  // The adapter number is the directory name, counted from 0 in the order the adapters were given
  // to Init.
  std::filesystem::path Image(int adapter = 0) const {
    return Station() / "adapters" / std::to_string(adapter) / "eeprom.bin";
  }
  std::filesystem::path Cfg() const { return Work() / "EE3330vB.cfg"; }

  // ASSERT_EQ needs a function returning void, and a failure leaves only this helper: the test is
  // marked failed, but its body goes on.
  void Kvsim(const std::vector<std::string>& arguments) {
    ProcessOutcome run =
        RunProcess(KV_KVSIM_PATH, arguments, root_.Path(), {}, root_.Path() / "kvsim.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  // Repeats the option for each entry, so two adapters become "init <station> --adapter a
  // --adapter b".
  void Init(const std::vector<std::string>& adapters) {
    std::vector<std::string> arguments{"init", Station().string()};
    for (const std::string& a : adapters) {
      arguments.push_back("--adapter");
      arguments.push_back(a);
    }
    Kvsim(arguments);
  }

  // KVL_SIM is what points patch64 at the simulated station. The log is read after the process has
  // ended, so the record of this run is complete.
  Outcome Run(const std::vector<std::string>& arguments, const std::string& logName = "") {
    ProcessOutcome run =
        RunProcess(Patch64Program(), arguments, Work(), {"KVL_SIM=" + Station().string()},
                   root_.Path() / ("out" + logName + ".txt"));
    return {run.exitCode, run.output, ReadPatch64Text(Work() / "patch.log")};
  }
  // Programs adapter 0 as a 93c56 with logging on, which the checks on the end of patch.log rely
  // on. A test for another part or adapter has to build its own arguments.
  Outcome Write(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments{"/eeprom", "/w",   "/93c56",  "/#",
                                       "0",       "/log", "/dbgmsg", "10"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return Run(arguments);
  }

  // The temporary stream is closed at the end of the statement, so the child process finds the
  // whole text. Binary mode keeps the CR LF line ends as given.
  void WriteCfg(const std::string& text) { std::ofstream(Cfg(), std::ios::binary) << text; }
  std::string ReadCfg() const { return ReadWholeFile(Cfg().string()); }

  // A missing file gives an empty vector, not an error, so check the size before indexing when the
  // file may be absent.
  Bytes ReadImage(int adapter = 0) const {
    std::ifstream file(Image(adapter), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
  }
  // Opening with in as well keeps the existing file from being truncated: the bytes replace the
  // content from offset 0, and the image must already exist.
  void WriteImage(const Bytes& bytes) {
    std::ofstream(Image(), std::ios::binary | std::ios::in)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // Six bytes of a live register block, as /rreg prints them ("0x02 0x5A ...").
  std::string LiveBytes(const std::string& type, const std::string& address,
                        const std::string& count) {
    Outcome run = Run({"/#", "0", "/rreg", type, address, count});
    const size_t value = run.console.find("Value = \n");
    // The marker is 9 characters long with its line feed, so the values start at value + 9 and run
    // to the next line feed; six bytes give 30 characters, the last one a space. Without the
    // marker the whole console is returned, so that a failed comparison shows what patch64 said.
    return value == std::string::npos
               ? run.console
               : run.console.substr(value + 9, run.console.find('\n', value + 9) - value - 9);
  }

  // The size test must come first, since the unsigned subtraction would wrap for a text shorter
  // than the tail.
  static bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }
  static bool Holds(const Bytes& image, const Bytes& part) {
    return std::search(image.begin(), image.end(), part.begin(), part.end()) != image.end();
  }
  // Exit codes are decimal in the tests but hexadecimal in the log: 105 becomes "#00 Result =
  // 0x69". The closing record mark is included, so a match at the end of the log means nothing was
  // logged after the result.
  static std::string ResultLine(int code) {
    char line[32];
    std::snprintf(line, sizeof line, "\n#00 Result = 0x%02X", code);
    return line + kRecordEnd;
  }

  // GoogleTest builds a new fixture object for each test, so no station, CFG or log is shared
  // between tests.
  TempDir root_;
};

TEST_F(EepromFlow, WriteProgramsTheCfgAndTheAdapterRestartsWithIt) {
  Init({"chip=KVL3330AM,eeprom=93c56"});
  WriteCfg(kCfg);
  Outcome run = Write();
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_TRUE(EndsWith(run.log, ResultLine(0))) << run.log;
  // Output that is not a terminal gets no progress line of the erase.
  EXPECT_EQ(run.console.find("Proceeding"), std::string::npos) << run.console;

  const Bytes image = ReadImage();
  ASSERT_EQ(image.size(), 256u);
  // Two fixed bytes, then the six node ID bytes at offsets 2 to 7; other tests rely on these
  // offsets.
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 8),
            (Bytes{0x29, 0x81, 0x02, 0x5A, 0x11, 0x00, 0x00, 0x10}));
  EXPECT_TRUE(Holds(image, {0x31, 0x33})) << "the PID record, low byte first";
  EXPECT_TRUE(Holds(image, {'B', 0, 'e', 0, 'n', 0, 'c', 0, 'h', 0})) << "the product string";
  EXPECT_TRUE(Holds(image, {0x0A, 0x02, 0xFB, 0x03})) << "the version record 2.10 (1.019)";
  EXPECT_EQ(image[255], 0xFE) << "one cleared bit of the write counter";
  EXPECT_EQ(image[254], 0xFF);
  // The CFG hands out the next node ID, its CR LF line ends kept.
  EXPECT_EQ(ReadCfg().substr(0, 28), "NODEID = 02 5A 11 00 00 11\r\n") << ReadCfg();
  EXPECT_NE(ReadCfg().find("VID = 3A 7E\r\nPID = 33 31\r\n"), std::string::npos) << ReadCfg();

  // The restart replayed the new content into the live registers.
  EXPECT_EQ(LiveBytes("1", "D000", "6"), "0x02 0x5A 0x11 0x00 0x00 0x10 ");
  EXPECT_EQ(LiveBytes("1", "C000", "6"), "0x02 0x5A 0x11 0x00 0x00 0x10 ");
  EXPECT_EQ(LiveBytes("0", "C050", "4"), "0x7E 0x3A 0x31 0x33 ");

  Outcome read = Run({"/eeprom", "/r", "/93c56", "/#", "0", "/dbgmsg", "10"});
  EXPECT_EQ(read.exitCode, 0) << read.console;
  // The CFG already says 11 here, so a 10 can only have come from the EEPROM.
  EXPECT_NE(read.console.find("NODEID = 02 5A 11 00 00 10\n"), std::string::npos) << read.console;
  EXPECT_NE(read.console.find("PID = 33 31\n"), std::string::npos);
  EXPECT_NE(read.console.find("EEPROM_PRODUCT = Bench Adapter\n"), std::string::npos);
  EXPECT_NE(read.console.find("EEPROM PG Version(CFG Version) = V2.10(1.019)"), std::string::npos);
  EXPECT_EQ(ReadImage(), image) << "/r changes nothing";
}

// The loop erases and writes the whole CFG again; with the CFG unchanged but for the node ID the
// content comes out the same except the node ID and the next bit of the write counter.
TEST_F(EepromFlow, SecondWriteChangesOnlyTheNodeIdAndTheCounter) {
  Init({"chip=KVL3330AM,eeprom=93c56"});
  WriteCfg(kCfg);
  ASSERT_EQ(Write().exitCode, 0);
  const Bytes first = ReadImage();
  Outcome second = Write();
  ASSERT_EQ(second.exitCode, 0) << second.console;
  const Bytes image = ReadImage();
  std::vector<size_t> changed;
  for (size_t i = 0; i < image.size(); ++i) {
    if (image[i] != first[i]) {
      changed.push_back(i);
    }
  }
  // Offset 7 is the last node ID byte, which goes from 0x10 to 0x11 because the first write moved
  // the CFG on. Offset 255 goes from 0xFE to 0xFC, one more bit cleared.
  EXPECT_EQ(changed, (std::vector<size_t>{7, 255}));
  EXPECT_EQ(image[7], 0x11);
  EXPECT_EQ(image[255], 0xFC);
  EXPECT_NE(ReadCfg().find("NODEID = 02 5A 11 00 00 12\r\n"), std::string::npos);
}

TEST_F(EepromFlow, DumpThenLoadRoundTripsAndCompareFindsTheChangedLine) {
  Init({"chip=KVL3330AM,eeprom=93c56"});
  WriteCfg(kCfg);
  ASSERT_EQ(Write().exitCode, 0);
  const Bytes written = ReadImage();
  ASSERT_EQ(Run({"/eeprom", "/d", "/93c56", "/#", "0"}).exitCode, 0);
  ASSERT_EQ(Run({"/eeprom", "/erase", "/93c56", "/#", "0"}).exitCode, 0);
  // Proves that the erase did something; otherwise the comparison after the load would pass even
  // if the load wrote nothing.
  EXPECT_NE(ReadImage(), written);
  Outcome load = Run({"/eeprom", "/l", "/93c56", "/#", "0"});
  EXPECT_EQ(load.exitCode, 0) << load.console;
  const Bytes loaded = ReadImage();
  // The map holds the whole part; the load writes the words before the tail.
  EXPECT_EQ(Bytes(loaded.begin(), loaded.begin() + 250),
            Bytes(written.begin(), written.begin() + 250));

  // The written CFG again, with the node ID the EEPROM holds.
  root_.Write("same.cfg", kCfg);
  // The working CFG has moved on to 11 by now, so the original text is compared from a file of its
  // own.
  Outcome same = Run({"/eeprom", "/cpcfg", "../same.cfg", "/93c56", "/#", "0", "/dbgmsg", "10"});
  EXPECT_EQ(same.exitCode, 0) << same.console;
  EXPECT_NE(same.console.find("Compare Successfully!!!"), std::string::npos) << same.console;

  std::string changed = kCfg;
  // Both words have five letters, so the line keeps its length and PRODUCT is the only item that
  // differs.
  changed.replace(changed.find("Bench"), 5, "Bunch");
  root_.Write("changed.cfg", changed);
  Outcome differs =
      Run({"/eeprom", "/cpcfg", "../changed.cfg", "/93c56", "/#", "0", "/dbgmsg", "10"});
  EXPECT_EQ(differs.exitCode, 105) << differs.console;
  EXPECT_NE(differs.console.find("Compare Failed !!!"), std::string::npos);
  EXPECT_NE(differs.console.find("Item: PRODUCT\n"), std::string::npos) << differs.console;
}

// One way to spoil the second write, with the code and message it must end with. The text pointers
// are borrowed, so they must point to literals or to constants such as kCfg that live as long as
// the program. As 0 means no stray byte, offset 0 cannot be chosen.
struct BadCase {
  const char* name;
  const char* cfg;    // null: no CFG file
  uint8_t strayAt;    // a non-0xFF byte placed here in blank content (0: none)
  const char* fault;  // kvsim fault, or ""
  int code;
  const char* message;
  bool nodeIdLands = false;  // the failure comes after the EEPROM holds the CFG's node ID
};

class EepromBadInput : public EepromFlow, public ::testing::WithParamInterface<BadCase> {};

// A good write comes first, so the spoiled run meets an EEPROM with real content. The stray byte
// and the fault must come after it, or they would hit that first write instead.
TEST_P(EepromBadInput, EndsWithItsCodeAndLeavesTheCfgWhole) {
  const BadCase& c = GetParam();
  Init({"chip=KVL3330AM,eeprom=93c56"});
  WriteCfg(kCfg);
  ASSERT_EQ(Write().exitCode, 0);
  if (c.cfg == nullptr) {
    std::filesystem::remove(Cfg());
  } else {
    // This also sets the node ID back: with kCfg the second write starts from 10 again, not from
    // the 11 the first one left.
    WriteCfg(c.cfg);
  }
  if (c.strayAt != 0) {
    Bytes image = ReadImage();
    image[c.strayAt] = 0x5A;
    WriteImage(image);
  }
  if (*c.fault != '\0') {
    Kvsim({"fault", Station().string(), "0", c.fault});
  }
  // Taken after the CFG was replaced, so it is the text the failing run itself starts from.
  const std::string cfgBefore = c.cfg == nullptr ? "" : ReadCfg();
  Outcome run = Write();
  EXPECT_EQ(run.exitCode, c.code) << run.console;
  EXPECT_TRUE(EndsWith(run.log, ResultLine(c.code))) << run.log;
  EXPECT_NE(run.console.find(c.message), std::string::npos) << run.console;
  EXPECT_EQ(run.console.find("PG EEPROM is Successful"), std::string::npos);
  // Once the EEPROM holds node ID 10, the CFG must go on to 11 although the run failed, or the
  // next adapter would get the same ID. In the other cases the file must stay the same to the
  // byte.
  if (c.cfg != nullptr && c.nodeIdLands) {
    EXPECT_NE(ReadCfg().find("NODEID = 02 5A 11 00 00 11"), std::string::npos)
        << "the CFG moves past the node ID the EEPROM holds";
  } else if (c.cfg != nullptr) {
    EXPECT_EQ(ReadCfg(), cfgBefore) << "the CFG keeps its node ID";
  }
}

// The malformed CFG gives VID one byte where kCfg has two. In the last case word 7F covers bytes
// 254 and 255 (0x7F * 2 = 254), where the write counter sits, so the content lands and only the
// count fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, EepromBadInput,
    ::testing::Values(BadCase{"MalformedLine",
                              "NODEID = 02 5A 11 00 00 20\r\nVID = 3A\r\nVERSION_INFO = 1.019\r\n",
                              0, "", 14, "hit_num = VID"},
                      BadCase{"MissingCfg", nullptr, 0, "", 8, "EE3330vB.cfg"},
                      BadCase{"JunkInTheFreeArea", kCfg.c_str(), 0x80, "", 106,
                              "Remainder NIC EEPROM Content error !!!"},
                      BadCase{"AdapterLostWhileWriting", kCfg.c_str(), 0, "unplug,after=3300", 108,
                              "Do EEPROM erase all Failed !!!"},
                      BadCase{"WriteCounterNotTaken", kCfg.c_str(), 0,
                              "eeprom-lost,word=7F,count=ever", 108,
                              "#0 Update EEPROM write count Fail.", true}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(EepromFlow, RecoveryRepairsJunkInTheFreeAreaAndRecordsIt) {
  Init({"chip=KVL3330AM,eeprom=93c56"});
  WriteCfg(kCfg);
  ASSERT_EQ(Write().exitCode, 0);
  Bytes image = ReadImage();
  image[0x80] = 0x5A;
  WriteImage(image);
  Outcome run = Run({"/eeprom", "/rec", "/93c56", "/#", "0", "/dbgmsg", "10"});
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("Recover offset - 0x80 to 0xFF Successfully"), std::string::npos)
      << run.console;
  const Bytes after = ReadImage();
  EXPECT_EQ(after[0x80], 0xFF);
  // The mask picks bit 1 alone, so 0xFF with this record made would read 0xFD; the other bits are
  // not checked.
  EXPECT_EQ(after[253] & 0x02, 0) << "RECOVERY kept, active low, in the error status byte";
}

// /rec voids a record it does not recognise with fillers: the chip's autoload and the tool step
// over them, so every record behind it stays (a 0xFF there would end the content, and the free
// area check would then wipe them all).
TEST_F(EepromFlow, RecoveryVoidsAnUnknownRecordAndKeepsTheRecordsBehindIt) {
  Init({"chip=KVL3330AM,eeprom=93c56"});
  WriteCfg(kCfg);
  ASSERT_EQ(Write().exitCode, 0);
  const Bytes written = ReadImage();
  constexpr size_t kLimit = 250;
  ASSERT_EQ(written[kLimit - 3], 0xFF) << "room to move the records by two bytes";
  // A UPHY 2.0 record, which an EEPROM never holds, in front of every record.
  Bytes image = written;
  // Moves bytes 8 to 247 up to 10 to 249. The source is the separate copy in written, because a
  // forward copy within one buffer would overwrite bytes before they were read. The check above
  // makes sure that byte 247, the last one moved, is blank.
  std::copy(written.begin() + 8, written.begin() + kLimit - 2, image.begin() + 10);
  image[8] = 0xA3;
  image[9] = 0x55;
  WriteImage(image);
  Outcome run = Run({"/eeprom", "/rec", "/93c56", "/#", "0", "/dbgmsg", "10"});
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_NE(run.console.find("Recover 0x0008 to 0x00 Successfully"), std::string::npos)
      << run.console;
  const Bytes after = ReadImage();
  EXPECT_EQ(Bytes(after.begin() + 8, after.begin() + 10), (Bytes{0x00, 0x00}));
  // The shifted records must stay where they are: recovery blanks the two bytes in place and does
  // not close the gap.
  EXPECT_EQ(Bytes(after.begin() + 10, after.begin() + kLimit),
            Bytes(image.begin() + 10, image.begin() + kLimit));

  Outcome read = Run({"/eeprom", "/r", "/93c56", "/#", "0", "/dbgmsg", "10"});
  EXPECT_EQ(read.exitCode, 0) << read.console;
  EXPECT_NE(read.console.find("EEPROM_PRODUCT = Bench Adapter\n"), std::string::npos)
      << read.console;
  EXPECT_NE(read.console.find("PID = 33 31\n"), std::string::npos);
  EXPECT_NE(read.console.find("EEPROM PG Version(CFG Version) = V2.10(1.019)"), std::string::npos);
}

// The two switch items are written on every family; a compare right after the write finds
// them as written.
TEST_F(EepromFlow, CompareAfterWriteFindsTheSwitchItemsOnAGigabitChip) {
  Init({"chip=KVL3330AM,eeprom=93c56"});
  const std::string cfg = kCfg + "LPM_BESL_EN = 01\r\nBOS_DESC_SUPERSPEED = 01\r\n";
  WriteCfg(cfg);
  Outcome write = Write();
  ASSERT_EQ(write.exitCode, 0) << write.console;
  // Saved from the string, not copied from the working CFG, whose node ID the write has already
  // moved on.
  root_.Write("same.cfg", cfg);
  Outcome same = Run({"/eeprom", "/cpcfg", "../same.cfg", "/93c56", "/#", "0", "/dbgmsg", "10"});
  EXPECT_EQ(same.exitCode, 0) << same.console;
  EXPECT_NE(same.console.find("Compare Successfully!!!"), std::string::npos) << same.console;
  Outcome read = Run({"/eeprom", "/r", "/93c56", "/#", "0", "/dbgmsg", "10"});
  EXPECT_NE(read.console.find("EEPROM_LPM_BESL_EN = 01\n"), std::string::npos) << read.console;
  EXPECT_NE(read.console.find("EEPROM_BOS_DESC_SUPERSPEED = 01\n"), std::string::npos);
}

TEST_F(EepromFlow, ACfgTooBigForThePartFailsAsFull) {
  Init({"chip=KVL3330AM,eeprom=93c56"});
  std::string cfg = "NODEID = 02 5A 11 00 00 10\r\n";
  cfg += "MANUFACTURE = " + std::string(24, 'm') + "\r\n";
  cfg += "PRODUCT = " + std::string(24, 'p') + "\r\n";
  WriteCfg(cfg + "VERSION_INFO = 1.019\r\n");
  // Names a 93c46 although the station has a 93c56, so the limit comes from the option. Each
  // PRODUCT letter takes two bytes in the EEPROM, so 24 letters need 48 of the 128 bytes of a
  // 93C46. Only failure is required, not a certain code.
  Outcome run = Run({"/eeprom", "/w", "/93c46", "/#", "0", "/log"});
  EXPECT_NE(run.exitCode, 0) << run.console;
  EXPECT_EQ(run.console.find("PG EEPROM is Successful"), std::string::npos);
}

TEST_F(EepromFlow, TwoRunsSharingOneCfgProgramTwoNodeIds) {
  Init({"chip=KVL3330AM,eeprom=93c56", "chip=KVL3330AM,eeprom=93c56"});
  WriteCfg(kCfg);
  Outcome runs[2];
  // RunProcess waits for its child, so a second thread is needed for the two runs to overlap. Both
  // call it directly with their own output file, since Run would also read the patch.log that they
  // share.
  std::thread second([&] {
    ProcessOutcome run =
        RunProcess(Patch64Program(), {"/eeprom", "/w", "/93c56", "/#", "1"}, Work(),
                   {"KVL_SIM=" + Station().string()}, root_.Path() / "out1.txt");
    runs[1].exitCode = run.exitCode;
  });
  ProcessOutcome first =
      RunProcess(Patch64Program(), {"/eeprom", "/w", "/93c56", "/#", "0"}, Work(),
                 {"KVL_SIM=" + Station().string()}, root_.Path() / "out0.txt");
  // The join comes before the assertions: a failing ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the whole program. It also makes the exit code written by
  // the thread visible here.
  second.join();
  ASSERT_EQ(first.exitCode, 0) << first.output;
  ASSERT_EQ(runs[1].exitCode, 0);
  const Bytes a = ReadImage(0);
  const Bytes b = ReadImage(1);
  // Which run gets 10 and which 11 depends on timing, so only the difference is checked. The CFG
  // must end at 12; if both runs had read 10, it would stop at 11.
  EXPECT_NE(Bytes(a.begin() + 2, a.begin() + 8), Bytes(b.begin() + 2, b.begin() + 8));
  EXPECT_NE(ReadCfg().find("NODEID = 02 5A 11 00 00 12\r\n"), std::string::npos) << ReadCfg();
}

}  // namespace KV_UNITY_ID
