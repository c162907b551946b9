// The EEPROM and the eFuse of one chip through the real patch64 on kvsim stations: the chip
// replays the EEPROM first and the eFuse after it, so each medium's writes take care of the
// other's content. After every run the station must show no eFuse program command the silicon
// would refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/efuse_audit_check.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

const std::string kRecordEnd = "\n" + std::string(73, '*') + "\n\n";
const char* const kGigabit = "chip=KVL3330AM,eeprom=93c56";
const std::string kEepromCfg =
    "NODEID = 02 5A 11 00 00 10\r\n"
    "VID = 3A 7E\r\n"
    "PID = 33 31\r\n"
    "VERSION_INFO = 1.019\r\n";
const Bytes kEepromNodeId = {0x02, 0x5A, 0x11, 0x00, 0x00, 0x10};
const Bytes kEfuseNodeId = {0x02, 0x4B, 0x56, 0x00, 0x00, 0x20};

// eFuse records, one DWORD each: three the EEPROM's configuration overrides and one it leaves.
const Bytes kLanWakeRecord = {0x20, 0xE8, 0x22, 0x08};     // PLA 0xE822: SPI flash, LAN wake
const Bytes kRemoteWakeRecord = {0x40, 0xD8, 0x0A, 0x01};  // USB 0xD80A: remote wake-up
const Bytes kMdiSwapRecord = {0x40, 0xD8, 0x42, 0x20};     // USB 0xD842: MDISWAP
const Bytes kUnrelatedRecord = {0x40, 0xC0, 0xC9, 0x00};

struct Outcome {
  int exitCode = -1;
  std::string console;
  std::string log;
};

class CrossMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Work());
    root_.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
  }

  std::filesystem::path Station() const { return root_.Path() / "st"; }
  std::filesystem::path Work() const { return root_.Path() / "x64"; }
  std::filesystem::path Medium(const char* name) const {
    return Station() / "adapters" / "0" / name;
  }

  void Kvsim(const std::vector<std::string>& arguments) {
    const ProcessOutcome run =
        RunProcess(KV_KVSIM_PATH, arguments, root_.Path(), {}, root_.Path() / "kvsim.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  void Init(const std::string& spec) { Kvsim({"init", Station().string(), "--adapter", spec}); }
  void AddFault(const std::string& fault) { Kvsim({"fault", Station().string(), "0", fault}); }

  // Runs patch64 on adapter 0 with /log, showing DBG_INFO lines unless `arguments` set a level.
  Outcome Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"/#", "0", "/log"});
    if (std::find(arguments.begin(), arguments.end(), "/dbgmsg") == arguments.end()) {
      arguments.insert(arguments.end(), {"/dbgmsg", "10"});
    }
    const ProcessOutcome run =
        RunProcess(Patch64Program(), arguments, Work(), {"KVL_SIM=" + Station().string()},
                   root_.Path() / "out.txt");
    ExpectNoEfuseViolations(Station());
    return {run.exitCode, run.output, ReadPatch64Text(Work() / "patch.log")};
  }

  void WriteFile(const std::string& name, const std::string& text) const {
    std::ofstream(Work() / name, std::ios::binary) << text;
  }
  std::string ReadFile(const std::string& name) const {
    return ReadWholeFile((Work() / name).string());
  }

  Bytes Read(const char* medium) const {
    std::ifstream file(Medium(medium), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
  }
  Bytes Eeprom() const { return Read("eeprom.bin"); }
  Bytes Fuses() const { return Read("efuse.bin"); }
  void SetFuses(const std::vector<Bytes>& records) const {
    Bytes fuses = Fuses();
    size_t at = 0;
    for (const Bytes& r : records) {
      std::copy(r.begin(), r.end(), fuses.begin() + static_cast<long>(at));
      at += r.size();
    }
    std::ofstream(Medium("efuse.bin"), std::ios::binary | std::ios::in | std::ios::out)
        .write(reinterpret_cast<const char*>(fuses.data()), static_cast<long>(fuses.size()));
  }

  // Programs the EEPROM from kEepromCfg (node ID kEepromNodeId).
  void WriteEeprom() {
    WriteFile("EE3330vB.cfg", kEepromCfg);
    const Outcome run = Run({"/eeprom", "/w", "/93c56"});
    ASSERT_EQ(run.exitCode, 0) << run.console;
  }
  // Programs the eFuse from a CFG with `extra` lines after the node ID, VID and PID.
  Outcome WriteEfuse(const std::string& nodeId, const std::string& extra = "") {
    WriteFile("EF3330vB.cfg", "NODEID = " + nodeId + "\nVID = 3A 7E\nPID = 33 31\n" + extra +
                                  "VERSION_INFO = 1.019\n");
    return Run({"/efuse", "/w"});
  }

  static Bytes Slice(const Bytes& v, size_t at, size_t n) {
    return Bytes(v.begin() + static_cast<long>(at), v.begin() + static_cast<long>(at + n));
  }
  static bool Holds(const Bytes& image, const Bytes& part) {
    return std::search(image.begin(), image.end(), part.begin(), part.end()) != image.end();
  }
  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  static bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  TempDir root_;
};

// --- The EEPROM follow-up of an eFuse /w -------------------------------------------------

struct FollowUpCase {
  const char* name;
  const char* efuseNodeId;
  bool copies;
};

void PrintTo(const FollowUpCase& c, std::ostream* out) {
  *out << c.name;
}

class EfuseWriteFollowUp : public CrossMedia, public ::testing::WithParamInterface<FollowUpCase> {};

// The chip takes the EEPROM's node ID first: an eFuse node ID that differs is copied into the
// EEPROM, one that is equal leaves the EEPROM as it was.
TEST_P(EfuseWriteFollowUp, CopiesTheNodeIdIntoTheEepromWhenTheyDiffer) {
  const FollowUpCase& c = GetParam();
  Init(kGigabit);
  WriteEeprom();
  const Bytes before = Eeprom();
  const Outcome run = WriteEfuse(c.efuseNodeId);
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x00" + kRecordEnd)) << run.log;
  EXPECT_EQ(Contains(run.log, "Copy NODEID to EEPROM...\n"), c.copies) << run.log;
  const Bytes after = Eeprom();
  if (c.copies) {
    EXPECT_EQ(Slice(after, 2, 6), kEfuseNodeId);
    EXPECT_EQ(Slice(after, 8, 246), Slice(before, 8, 246)) << "only the node ID changes";
  } else {
    EXPECT_EQ(after, before);
  }
  EXPECT_TRUE(Contains(ReadFile("EF3330vB.cfg"), "NODEID = 02")) << "the eFuse CFG moves on";
}

INSTANTIATE_TEST_SUITE_P(NodeIds, EfuseWriteFollowUp,
                         ::testing::Values(FollowUpCase{"Different", "02 4B 56 00 00 20", true},
                                           FollowUpCase{"Same", "02 5A 11 00 00 10", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An eFuse /w that takes over the link-OK setting cuts the EEPROM's link-OK record out: the
// content behind it moves up, nothing else changes.
TEST_F(CrossMedia, EfuseLanSettingRemovesTheEepromsLanRecord) {
  Init(kGigabit);
  WriteFile("EE3330vB.cfg", kEepromCfg + "LINK_OK = 01\r\n");
  ASSERT_EQ(Run({"/eeprom", "/w", "/93c56"}).exitCode, 0);
  const Bytes linkOk = {0x20, 0xE8, 0x5B, 0x02};
  Bytes expected = Eeprom();
  const auto at = std::search(expected.begin(), expected.end(), linkOk.begin(), linkOk.end());
  ASSERT_NE(at, expected.end());
  const auto end = std::find(at, expected.end() - 6, 0xFF);
  std::copy(at + 4, end, at);
  std::fill(end - 4, end, 0xFF);

  const Outcome run = WriteEfuse("02 5A 11 00 00 10", "LINK_OK = 01\n");
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_TRUE(Contains(run.log, "Eeprom Clear Lan Cfg Link Ok\n")) << run.log;
  EXPECT_EQ(Eeprom(), expected);
}

// /wreepfss with the EEPROM type named: the eFuse gets the type strap the part needs, once.
TEST_F(CrossMedia, EfuseWriteAddsTheEepromTypeStrapOnce) {
  Init(kGigabit);
  WriteFile("EF3330vB.cfg", "NODEID = 02 4B 56 00 00 20\nVERSION_INFO = 1.019\n");
  const Outcome first = Run({"/efuse", "/w", "/wreepfss", "/93c56"});
  ASSERT_EQ(first.exitCode, 0) << first.console;
  const Bytes strap = {0x20, 0xDC, 0x26, 0x01};
  const Bytes fuses = Fuses();
  EXPECT_EQ(Slice(fuses, 0, 4), strap);
  const Outcome second = Run({"/efuse", "/w", "/wreepfss", "/93c56", "/cfgnchg"});
  ASSERT_EQ(second.exitCode, 0) << second.console;
  const Bytes again = Fuses();
  EXPECT_EQ(std::search(again.begin() + 4, again.end(), strap.begin(), strap.end()), again.end())
      << "not burnt twice";
}

// --- Conflicting eFuse records after an EEPROM /w ----------------------------------------

struct ChipCase {
  const char* name;
  const char* spec;
  const char* cfgFile;
  bool dword;
  const char* unburnable;  // eFuse bytes where the first void must burn
};

void PrintTo(const ChipCase& c, std::ostream* out) {
  *out << c.name;
}

class EepromWriteClearsEfuse : public CrossMedia, public ::testing::WithParamInterface<ChipCase> {
 protected:
  void Prepare() {
    const ChipCase& c = GetParam();
    Init(c.spec);
    SetFuses({kLanWakeRecord, kRemoteWakeRecord, kMdiSwapRecord, kUnrelatedRecord});
    WriteFile(c.cfgFile, kEepromCfg);
  }
};

// Byte chips burn the records to 0x00 fillers; DWORD chips cancel them with zero DWORDs at the
// same offsets of block 1. The unrelated record stays live either way.
TEST_P(EepromWriteClearsEfuse, VoidsTheConflictingRecords) {
  const ChipCase& c = GetParam();
  Prepare();
  const Outcome run = Run({"/eeprom", "/w", "/93c56"});
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x00" + kRecordEnd)) << run.log;
  for (const char* line : {" Clear Efuse: NO_REMOTE_WAKEUP\n", " Clear Efuse: SPI_FLASH_EN\n",
                           " Clear Efuse: MDISWAP\n"}) {
    EXPECT_TRUE(Contains(run.log, line)) << line;
  }
  const Bytes fuses = Fuses();
  if (c.dword) {
    EXPECT_EQ(Slice(fuses, 0x400, 12), Bytes(12, 0x00)) << "cancelled in block 1";
    EXPECT_EQ(Slice(fuses, 0x40C, 4), Bytes(4, 0xFF));
    EXPECT_EQ(Slice(fuses, 12, 4), kUnrelatedRecord);
  } else {
    EXPECT_EQ(Slice(fuses, 0, 12), Bytes(12, 0x00)) << "burnt to fillers";
    EXPECT_EQ(Slice(fuses, 12, 4), kUnrelatedRecord);
  }
  EXPECT_TRUE(Contains(ReadFile(c.cfgFile), "NODEID = 02 5A 11 00 00 11"));
}

// Records left live would override the EEPROM just written: the run fails, but the EEPROM
// holds the node ID, so the CFG moves past it.
TEST_P(EepromWriteClearsEfuse, AClearingThatFailsFailsTheRun) {
  const ChipCase& c = GetParam();
  Prepare();
  AddFault(std::string("efuse-unburnable,pos=") + c.unburnable + ",bits=FF");
  const Outcome run = Run({"/eeprom", "/w", "/93c56"});
  EXPECT_EQ(run.exitCode, 0x4D) << run.console;
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x4D" + kRecordEnd)) << run.log;
  EXPECT_TRUE(Contains(run.console, "Clear Efuse Parameters Fail")) << run.console;
  EXPECT_TRUE(Contains(run.console, "PG EEPROM is Failed!!!\n"));
  EXPECT_FALSE(Contains(run.console, "PG EEPROM is Successful"));
  EXPECT_EQ(Slice(Eeprom(), 2, 6), kEepromNodeId);
  EXPECT_TRUE(Contains(ReadFile(c.cfgFile), "NODEID = 02 5A 11 00 00 11"));
}

INSTANTIATE_TEST_SUITE_P(Chips, EepromWriteClearsEfuse,
                         ::testing::Values(ChipCase{"ByteChip", kGigabit, "EE3330vB.cfg", false,
                                                    "0-3"},
                                           ChipCase{"DwordChip", "chip=KVL3360,eeprom=93c56",
                                                    "EE3360.cfg", true, "400-403"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The eFuse check before an EEPROM run -------------------------------------------------

struct LanCase {
  const char* name;
  const char* spec;
  Bytes record;
  const char* line;  // the item printed; null: no conflict
};

void PrintTo(const LanCase& c, std::ostream* out) {
  *out << c.name;
}

class EfuseLanConflict : public CrossMedia, public ::testing::WithParamInterface<LanCase> {};

// On a LAN-configuration version 2 chip, LAN settings already in the eFuse cannot be taken over
// by the EEPROM: the run is refused before either medium is touched.
TEST_P(EfuseLanConflict, RefusesTheEepromRunBeforeTouchingEitherMedium) {
  const LanCase& c = GetParam();
  Init(c.spec);
  SetFuses({c.record});
  WriteFile("EE3330BvB.cfg", kEepromCfg);
  const Bytes eeprom = Eeprom();
  const Bytes fuses = Fuses();
  const Outcome run = Run({"/eeprom", "/w", "/93c56"});
  if (c.line == nullptr) {
    EXPECT_EQ(run.exitCode, 0) << run.console;
    return;
  }
  EXPECT_EQ(run.exitCode, 2) << run.console;
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x02" + kRecordEnd)) << run.log;
  EXPECT_TRUE(Contains(run.console, c.line)) << run.console;
  EXPECT_TRUE(Contains(run.console,
                       "There are conflict configuration between Efuse and EEPROM.\n"
                       "Please check Efuse Table.\n"));
  EXPECT_EQ(Eeprom(), eeprom);
  EXPECT_EQ(Fuses(), fuses);
}

INSTANTIATE_TEST_SUITE_P(Items, EfuseLanConflict,
                         ::testing::Values(LanCase{"LanDisable",
                                                   "chip=KVL3330BvB,pkg=3,eeprom=93c56",
                                                   {0x20, 0xDC, 0x26, 0x02},
                                                   "EFUSE_LAN_DIS = 01\n"},
                                           LanCase{"LinkOk",
                                                   "chip=KVL3330BvB,pkg=3,eeprom=93c56",
                                                   {0x20, 0xE8, 0x5B, 0x02},
                                                   "EFUSE_LINK_OK = 01\n"},
                                           LanCase{"LanWake",
                                                   "chip=KVL3330BvB,pkg=3,eeprom=93c56",
                                                   {0x20, 0xE8, 0x22, 0x02},
                                                   "EFUSE_LAN_WAKE_EN = 01\n"},
                                           LanCase{"LanWakeOnALaterPackage",
                                                   "chip=KVL3330BvB,pkg=4,eeprom=93c56",
                                                   {0x20, 0xE8, 0x22, 0x02},
                                                   nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- /efcpeep from either target ----------------------------------------------------------

struct TargetCase {
  const char* name;
  std::vector<std::string> arguments;
};

void PrintTo(const TargetCase& c, std::ostream* out) {
  *out << c.name;
}

class CompareEepromAndEfuse : public CrossMedia,
                              public ::testing::WithParamInterface<TargetCase> {};

// Equal items pass; an item only the eFuse holds fails the comparison. Comparing writes nothing.
TEST_P(CompareEepromAndEfuse, PassesWhenEqualAndFailsOnAnItemOnlyTheEfuseHolds) {
  Init(kGigabit);
  WriteEeprom();
  ASSERT_EQ(WriteEfuse("02 4B 56 00 00 20").exitCode, 0);
  std::vector<std::string> compare = GetParam().arguments;
  compare.push_back("/efcpeep");
  const Outcome same = Run(compare);
  EXPECT_EQ(same.exitCode, 0) << same.console;
  EXPECT_TRUE(Contains(same.log, "Compare EEPROM and Efuse content ...\n")) << same.log;
  EXPECT_TRUE(Contains(same.log, "NODEID = 02 4B 56 00 00 20   EEPROM\n")) << same.log;
  EXPECT_TRUE(Contains(same.log, "Content Compare Pass!!!\n")) << same.log;

  ASSERT_EQ(WriteEfuse("02 4B 56 00 00 20", "MDISWAP = 01\n").exitCode, 0);
  const Bytes eeprom = Eeprom();
  const Bytes fuses = Fuses();
  const Outcome differs = Run(compare);
  EXPECT_EQ(differs.exitCode, 105) << differs.console;
  EXPECT_TRUE(EndsWith(differs.log, "\n#00 Result = 0x69" + kRecordEnd)) << differs.log;
  EXPECT_TRUE(Contains(differs.log, "MDISWAP = N/A  EEPROM\nMDISWAP = 01   EFUSE\n  Fail!!!\n"))
      << differs.log;
  EXPECT_TRUE(Contains(differs.log, "Content Compare Failed !!!\n"));
  EXPECT_EQ(Eeprom(), eeprom);
  EXPECT_EQ(Fuses(), fuses);
}

INSTANTIATE_TEST_SUITE_P(Targets, CompareEepromAndEfuse,
                         ::testing::Values(TargetCase{"FromTheEeprom", {"/eeprom", "/93c56"}},
                                           TargetCase{"FromTheEfuse", {"/efuse"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Copies between the media -------------------------------------------------------------

// /effreep programs the eFuse with the EEPROM's items; afterwards both media compare equal and
// neither CFG file moves.
TEST_F(CrossMedia, EfuseFromEepromCopiesTheItems) {
  Init(kGigabit);
  WriteFile("EE3330vB.cfg", kEepromCfg + "PRODUCT = Bench Adapter\r\n");
  ASSERT_EQ(Run({"/eeprom", "/w", "/93c56"}).exitCode, 0);
  const std::string cfg = ReadFile("EE3330vB.cfg");
  const Outcome copy = Run({"/efuse", "/effreep"});
  EXPECT_EQ(copy.exitCode, 0) << copy.console;
  const Bytes fuses = Fuses();
  EXPECT_TRUE(Holds(fuses, {0x25, 0xC0, 0x00, 0x02, 0x5A, 0x11, 0x00, 0x00, 0x10}))
      << "the EEPROM's node ID";
  EXPECT_TRUE(Holds(fuses, {'B', 0, 'e', 0, 'n', 0, 'c', 0, 'h', 0})) << "the product string";
  EXPECT_EQ(ReadFile("EE3330vB.cfg"), cfg);
  EXPECT_FALSE(std::filesystem::exists(Work() / "EF3330vB.cfg"));
  EXPECT_EQ(Run({"/efuse", "/efcpeep"}).exitCode, 0);
}

// /eepfref programs the EEPROM with the eFuse's items instead of a CFG file.
TEST_F(CrossMedia, EepromFromEfuseCopiesTheItems) {
  Init(kGigabit);
  ASSERT_EQ(WriteEfuse("02 4B 56 00 00 20", "MDISWAP = 01\n").exitCode, 0);
  const Outcome copy = Run({"/eeprom", "/eepfref", "/93c56"});
  EXPECT_EQ(copy.exitCode, 0) << copy.console;
  const Bytes eeprom = Eeprom();
  EXPECT_EQ(Slice(eeprom, 0, 8), (Bytes{0x29, 0x81, 0x02, 0x4B, 0x56, 0x00, 0x00, 0x20}));
  EXPECT_TRUE(Holds(eeprom, kMdiSwapRecord));
  EXPECT_FALSE(std::filesystem::exists(Work() / "EE3330vB.cfg")) << "no CFG read or written";
  const Outcome read = Run({"/eeprom", "/r", "/93c56"});
  EXPECT_TRUE(Contains(read.log, "EEPROM_MDISWAP = 01\n")) << read.log;
}

// After /erase the EEPROM gives no node ID: the eFuse's is loaded before the restart.
TEST_F(CrossMedia, EraseLeavesTheEfuseNodeIdLive) {
  Init(kGigabit);
  WriteEeprom();
  ASSERT_EQ(WriteEfuse("02 4B 56 00 00 20").exitCode, 0);
  const Outcome erase = Run({"/eeprom", "/erase", "/93c56", "/dbgmsg", "18"});
  EXPECT_EQ(erase.exitCode, 0) << erase.console;
  EXPECT_TRUE(Contains(erase.log, "#0 Update_MAC_NODEID_EFUSE ====>")) << erase.log;
  const Outcome live = Run({"/rreg", "1", "C000", "6"});
  EXPECT_TRUE(Contains(live.console, "0x02 0x4B 0x56 0x00 0x00 0x20 ")) << live.console;
}

}  // namespace KV_UNITY_ID
