// The eFuse written from a CFG file and read back, through the real patch64 on emulated
// stations: only the items that differ from the eFuse are written, the CFG file moves on to
// the next node ID, and the display and comparison commands show what the eFuse holds. After
// every run the station must show no program command the silicon would refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/efuse_audit_check.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

const std::string kRecordEnd = "\n" + std::string(73, '*') + "\n\n";
const std::string kCfg =
    "NODEID = 02 4B 56 00 00 10\n"
    "MDISWAP = 01\n"
    "VERSION_INFO = 1.019\n";
// The node-ID record: PLA 0xC000 with six bytes.
const std::vector<uint8_t> kNodeIdRecord = {0x25, 0xC0, 0x00, 0x02, 0x4B, 0x56, 0x00, 0x00, 0x10};
// MDISWAP on: USB 0xD842 = 0x20.
const std::vector<uint8_t> kMdiSwapRecord = {0x40, 0xD8, 0x42, 0x20};

struct Outcome {
  int exitCode = -1;
  std::string console;
  std::string log;
};

struct ChipCase {
  const char* name;
  const char* spec;
  const char* cfgFile;
  size_t recordAlign;  // where records must start: 4 on DWORD chips
};

void PrintTo(const ChipCase& c, std::ostream* out) {
  *out << c.name;
}

class EfuseCfgE2e : public ::testing::TestWithParam<ChipCase> {
 protected:
  std::filesystem::path WorkDir() const { return station_.Path() / "x64"; }

  void SetUp() override {
    std::filesystem::create_directories(WorkDir());
    station_.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
    const ProcessOutcome made =
        RunProcess(KV_KVSIM_PATH, {"init", "sim", "--adapter", GetParam().spec}, WorkDir(), {},
                   station_.Path() / "kvsim.txt");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  Outcome Run(std::vector<std::string> arguments, const std::string& station = "sim") {
    arguments.insert(arguments.end(), {"/efuse", "/#", "0", "/log", "/dbgmsg", "30"});
    const ProcessOutcome run =
        RunProcess(Patch64Program(), arguments, WorkDir(),
                   {"KVL_SIM=" + (WorkDir() / station).string()}, station_.Path() / "console.txt");
    ExpectNoEfuseViolations(WorkDir() / station);
    return {run.exitCode, run.output, ReadPatch64Text(WorkDir() / "patch.log")};
  }

  void WriteFile(const std::string& name, const std::string& text) const {
    std::ofstream(WorkDir() / name, std::ios::binary) << text;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream file(WorkDir() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  std::vector<uint8_t> Fuses(const std::string& station = "sim") const {
    std::ifstream file(WorkDir() / station / "adapters/0/efuse.bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
  }

  // Where `record` starts in the main area; npos when it is not there.
  static size_t Find(const std::vector<uint8_t>& fuses, const std::vector<uint8_t>& record) {
    const auto end = fuses.begin() + std::min<long>(0x1D0, static_cast<long>(fuses.size()));
    const auto at = std::search(fuses.begin(), end, record.begin(), record.end());
    return at == end ? std::string::npos : static_cast<size_t>(at - fuses.begin());
  }

  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  static bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  TempDir station_;
};

// /w writes the node ID and MDISWAP once, aligned and padded, and moves the CFG file on; the
// same CFG again writes nothing.
TEST_P(EfuseCfgE2e, WriteOnlyWhatDiffersAndMoveTheCfgOn) {
  const ChipCase& c = GetParam();
  WriteFile(c.cfgFile, kCfg);
  const Outcome first = Run({"/w"});
  EXPECT_EQ(first.exitCode, 0) << first.console;
  EXPECT_TRUE(EndsWith(first.log, "\n#00 Result = 0x00" + kRecordEnd)) << first.log;
  EXPECT_TRUE(Contains(first.log, " Write NODEID to EFuse\n")) << first.log;
  EXPECT_TRUE(Contains(first.log, " Write MDISWAP to EFuse\n")) << first.log;

  const std::vector<uint8_t> fuses = Fuses();
  for (const auto& record : {kNodeIdRecord, kMdiSwapRecord}) {
    const size_t at = Find(fuses, record);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(at % c.recordAlign, 0u);
    // DWORD chips pad the record with 0x00 to a whole DWORD.
    for (size_t k = record.size(); (at + k) % c.recordAlign != 0; ++k) {
      EXPECT_EQ(fuses[at + k], 0x00) << "padding at " << at + k;
    }
  }
  EXPECT_TRUE(Contains(ReadFile(c.cfgFile), "NODEID = 02 4B 56 00 00 11\n")) << ReadFile(c.cfgFile);
  EXPECT_EQ(ReadFile(std::string(c.cfgFile).replace(std::string(c.cfgFile).size() - 3, 3, "bak")),
            kCfg);

  WriteFile(c.cfgFile, kCfg);
  const Outcome second = Run({"/w"});
  EXPECT_EQ(second.exitCode, 0) << second.console;
  EXPECT_TRUE(Contains(second.log, "No Item Need To Be Modified!!!\n")) << second.log;
  EXPECT_EQ(Fuses(), fuses) << "the same CFG again burns nothing";
}

// What the eFuse holds, shown and compared, after a /w.
TEST_P(EfuseCfgE2e, DisplayAndCompareCommands) {
  const ChipCase& c = GetParam();
  WriteFile(c.cfgFile, kCfg);
  ASSERT_EQ(Run({"/w", "/cfgnchg"}).exitCode, 0);
  const std::vector<uint8_t> fuses = Fuses();
  struct Shown {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> lines;
  };
  WriteFile("other.cfg", "NODEID = 02 4B 56 00 00 20\nMDISWAP = 01\nVERSION_INFO = 1.019\n");
  const Shown cases[] = {
      {"read",
       {"/r"},
       0,
       {"Start to Dump and Parse EFuse Content\n", "NODEID = 02 4B 56 00 00 10\n",
        "EFUSE_MDISWAP = 01\n", "EFuse PG Version(CFG Version) = V2.10(1.019) \n"}},
      {"node ID", {"/v"}, 0, {"NODE ID: 02 4B 56 00 00 10\n"}},
      {"node ID and USB IDs", {"/vMAC"}, 0, {"NODE ID: 02 4B 56 00 00 10\n", "VID: "}},
      {"compare equal", {"/cpcfg", c.cfgFile}, 0, {"Compare Successfully!!!\n"}},
      {"compare different",
       {"/cpcfg", "other.cfg"},
       73,
       {"Compare Failed !!!\n", "Item: NODEID\n", "From CFG: 02 4B 56 00 00 20\n",
        "From EFUSE: 02 4B 56 00 00 10\n"}},
      {"dump", {"/dump"}, 0, {"Start Dump EFuse Content.\n"}},
      {"chip info", {"/icinfo"}, 0, {"Start Dump EFuse Content.\n"}},
  };
  for (const Shown& s : cases) {
    SCOPED_TRACE(s.name);
    const Outcome run = Run(s.arguments);
    EXPECT_EQ(run.exitCode, s.exitCode) << run.console;
    for (const std::string& line : s.lines) {
      EXPECT_TRUE(Contains(run.log, line)) << line << " in\n" << run.log;
    }
  }
  EXPECT_EQ(Fuses(), fuses) << "showing burns nothing";
}

// The content dumped to a map file loads into a blank eFuse of the same chip, once: a second
// load finds the eFuse no longer blank and writes nothing.
TEST_P(EfuseCfgE2e, MapFileLoadsIntoABlankEfuse) {
  const ChipCase& c = GetParam();
  WriteFile(c.cfgFile, kCfg);
  ASSERT_EQ(Run({"/w", "/cfgnchg"}).exitCode, 0);
  const std::string stem = std::string(c.cfgFile).substr(0, std::string(c.cfgFile).size() - 4);
  const Outcome map = Run({"/d"});
  EXPECT_EQ(map.exitCode, 0) << map.console;
  EXPECT_FALSE(ReadFile(stem + ".map").empty()) << stem;
  EXPECT_EQ(Run({"/b"}).exitCode, 0);
  EXPECT_FALSE(ReadFile(stem + ".bin").empty());

  const ProcessOutcome made = RunProcess(KV_KVSIM_PATH, {"init", "blank", "--adapter", c.spec},
                                         WorkDir(), {}, station_.Path() / "kvsim.txt");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const Outcome load = Run({"/l"}, "blank");
  EXPECT_EQ(load.exitCode, 0) << load.console;
  EXPECT_TRUE(Contains(load.log, "Load EFuse content from " + stem + ".map\n")) << load.log;
  const std::vector<uint8_t> source = Fuses();
  const std::vector<uint8_t> loaded = Fuses("blank");
  const size_t end = Find(source, {0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(std::vector<uint8_t>(loaded.begin(), loaded.begin() + static_cast<long>(end)),
            std::vector<uint8_t>(source.begin(), source.begin() + static_cast<long>(end)));

  const Outcome again = Run({"/l"}, "blank");
  EXPECT_TRUE(EndsWith(again.log, "\n#00 Result = 0x4F" + kRecordEnd)) << again.log;
  EXPECT_EQ(Fuses("blank"), loaded) << "a second load burns nothing";

  // The map's node ID alone, into another blank eFuse.
  const ProcessOutcome other = RunProcess(KV_KVSIM_PATH, {"init", "other", "--adapter", c.spec},
                                          WorkDir(), {}, station_.Path() / "kvsim.txt");
  ASSERT_EQ(other.exitCode, 0) << other.output;
  const Outcome nodeId = Run({"/mapmac"}, "other");
  EXPECT_EQ(nodeId.exitCode, 0) << nodeId.console;
  EXPECT_TRUE(Contains(nodeId.log, "Write Mac Address =  02 4B 56 00 00 10 Successfully\n"))
      << nodeId.log;
  EXPECT_NE(Find(Fuses("other"), kNodeIdRecord), std::string::npos);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Chips, EfuseCfgE2e, ::testing::Values(
    ChipCase{"ByteChip", "chip=KVL3330vA,ic=7", "EF3330vA.cfg", 1},
    ChipCase{"DwordChip", "chip=KVL3360", "EF3360.cfg", 4}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace KV_UNITY_ID
