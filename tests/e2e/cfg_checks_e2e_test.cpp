// A /w checks everything that can refuse its CFG before the first erase or burn, and moves the
// CFG past a node ID as soon as an adapter may hold it, whatever fails after that. Through the
// real patch64 on kvsim stations, comparing the raw images of the adapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
using Arguments = std::vector<std::string>;

const char* const kGigabit = "chip=KVL3330AM,eeprom=93c56";
const char* const kEepromCfgFile = "EE3330vB.cfg";
const char* const kEfuseCfgFile = "EF3330vB.cfg";
const Arguments kEepromWrite = {"/eeprom", "/w", "/93c56"};
const Arguments kEfuseWrite = {"/efuse", "/w"};
const std::string kGoodCfg =
    "NODEID = 02 5A 11 00 00 10\r\nVID = 3A 7E\r\nPID = 33 31\r\nVERSION_INFO = 1.019\r\n";
const std::string kGroupCfg =
    "NODEID = 03 5A 11 00 00 40\r\nVID = 3A 7E\r\nPID = 33 31\r\nVERSION_INFO = 1.019\r\n";
// Type-1 serial number "123456": hex-digit characters with a zero byte after each.
const std::string kSerialCfg = kGoodCfg + "SN = 12 34 56\r\n";
const Bytes kSerialData = {'1', 0, '2', 0, '3', 0, '4', 0, '5', 0, '6', 0};
const std::string kLongProduct = "PRODUCT = Bench Adapter Gbe 2\r\n";

struct Outcome {
  int exitCode = -1;
  std::string console;
};

class CfgChecks : public ::testing::Test {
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

  void Kvsim(const Arguments& arguments) {
    const ProcessOutcome run =
        RunProcess(KV_KVSIM_PATH, arguments, root_.Path(), {}, root_.Path() / "kvsim.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  void Init(const std::string& spec) { Kvsim({"init", Station().string(), "--adapter", spec}); }
  void AddFault(const std::string& fault) { Kvsim({"fault", Station().string(), "0", fault}); }

  Outcome Run(Arguments arguments, const char* level = "10") {
    arguments.insert(arguments.end(), {"/#", "0", "/log", "/dbgmsg", level});
    const ProcessOutcome run =
        RunProcess(Patch64Program(), arguments, Work(), {"KVL_SIM=" + Station().string()},
                   root_.Path() / "out.txt");
    ExpectNoEfuseViolations(Station());
    return {run.exitCode, run.output};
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
  void Write(const char* medium, const Bytes& bytes) const {
    std::ofstream(Medium(medium), std::ios::binary | std::ios::in | std::ios::out)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  // Bytes 0 to end - 1 of the eFuse become 0x00 fillers: that much of it is used up.
  void UseUpEfuse(size_t end) const {
    Bytes fuses = Read("efuse.bin");
    std::fill(fuses.begin(), fuses.begin() + static_cast<long>(end), 0x00);
    Write("efuse.bin", fuses);
  }

  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  static bool Holds(const Bytes& image, const Bytes& part) {
    return std::search(image.begin(), image.end(), part.begin(), part.end()) != image.end();
  }

  TempDir root_;
};

// --- Refusals: both media exactly as they were --------------------------------------------

struct Refusal {
  const char* name;
  const char* spec;
  const char* cfgFile;
  Arguments arguments;
  std::string goodCfg;  // programmed first with `arguments`; empty: the adapter as made
  std::string cfg;      // the CFG that is refused
  size_t efuseUsed;     // eFuse bytes used up by fillers before the refused run
  bool spoilSerial;     // the EEPROM's serial number loses its zero bytes before the run
  int exitCode;
  const char* message;
};

void PrintTo(const Refusal& c, std::ostream* out) {
  *out << c.name;
}

class CfgRefusal : public CfgChecks, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CfgRefusal, LeavesBothMediaAndTheCfgAsTheyWere) {
  const Refusal& c = GetParam();
  Init(c.spec);
  if (!c.goodCfg.empty()) {
    WriteFile(c.cfgFile, c.goodCfg);
    const Outcome first = Run(c.arguments);
    ASSERT_EQ(first.exitCode, 0) << first.console;
  }
  if (c.efuseUsed != 0) {
    UseUpEfuse(c.efuseUsed);
  }
  if (c.spoilSerial) {
    Bytes eeprom = Read("eeprom.bin");
    const auto at =
        std::search(eeprom.begin(), eeprom.end(), kSerialData.begin(), kSerialData.end());
    ASSERT_NE(at, eeprom.end()) << "the serial number was written";
    at[1] = 'X';
    Write("eeprom.bin", eeprom);
  }
  WriteFile(c.cfgFile, c.cfg);
  const Bytes eeprom = Read("eeprom.bin");
  const Bytes fuses = Read("efuse.bin");

  const Outcome run = Run(c.arguments);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.console;
  EXPECT_TRUE(Contains(run.console, c.message)) << run.console;
  EXPECT_EQ(Read("eeprom.bin"), eeprom) << "the EEPROM as it was";
  EXPECT_EQ(Read("efuse.bin"), fuses) << "the eFuse as it was";
  EXPECT_EQ(ReadFile(c.cfgFile), c.cfg) << "nothing was handed out";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CfgRefusal,
    ::testing::Values(
        Refusal{"EepromNodeIdWithTheGroupBit", kGigabit, kEepromCfgFile, kEepromWrite, kGoodCfg,
                kGroupCfg, 0, false, 106, "EEPROM CFG NODEID Error!!!\n"},
        Refusal{"EepromSerialNumberOfTheWrongForm", "chip=KVL3330vBseries,eeprom=93c56",
                kEepromCfgFile, kEepromWrite, kSerialCfg, kSerialCfg, 0, true, 106,
                "EEPROM CFG SN Error!!!\n"},
        Refusal{"EepromWhoseEfuseHasNoRoomForItsPatch", kGigabit, kEepromCfgFile, kEepromWrite,
                kGoodCfg, kGoodCfg, 0xBA, false, 68, "Efuse does not have enough space to PG"},
        Refusal{"EfuseNodeIdWithTheGroupBit", "chip=KVL3330vA,ic=7", "EF3330vA.cfg", kEfuseWrite,
                "", kGroupCfg, 0, false, 74, "Efuse CFG NODEID Error!!!\n"},
        Refusal{"EfuseNodeIdWithTheGroupBitOnAProgrammedAdapter", kGigabit, kEfuseCfgFile,
                kEfuseWrite, kGoodCfg, kGroupCfg, 0, false, 74, "Efuse CFG NODEID Error!!!\n"},
        Refusal{"EfuseWithoutRoomForALongString", "chip=KVL3330AM", kEfuseCfgFile, kEfuseWrite, "",
                kGoodCfg + kLongProduct, 0x90, false, 68,
                "Write PRODUCT to EFuse failed! EFuse is Full.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Late failures: the CFG moves past the node ID the adapter holds ----------------------

struct LateFailure {
  const char* name;
  std::string efuseRecord;  // a record put into the eFuse first (hex bytes), or empty
  bool programEepromFirst;  // the EEPROM holds kGoodCfg's content before the run
  const char* fault;        // planted right before the run
  const char* cfgFile;
  Arguments arguments;
  std::string cfg;
  int exitCode;
  const char* medium;  // where the node ID lands
  Bytes landed;        // the bytes that show it there
  const char* nextNodeId;
};

void PrintTo(const LateFailure& c, std::ostream* out) {
  *out << c.name;
}

class CfgLateFailure : public CfgChecks, public ::testing::WithParamInterface<LateFailure> {};

TEST_P(CfgLateFailure, FailsTheRunButMovesTheCfgPastTheNodeIdItBurnt) {
  const LateFailure& c = GetParam();
  Init(kGigabit);
  if (c.programEepromFirst) {
    WriteFile(kEepromCfgFile, kGoodCfg);
    const Outcome first = Run(kEepromWrite);
    ASSERT_EQ(first.exitCode, 0) << first.console;
  }
  if (!c.efuseRecord.empty()) {
    Bytes fuses = Read("efuse.bin");
    std::copy(c.efuseRecord.begin(), c.efuseRecord.end(), fuses.begin());
    Write("efuse.bin", fuses);
  }
  AddFault(c.fault);
  WriteFile(c.cfgFile, c.cfg);

  const Outcome run = Run(c.arguments);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.console;
  EXPECT_TRUE(Holds(Read(c.medium), c.landed)) << "the node ID reached the adapter";
  const std::string cfg = ReadFile(c.cfgFile);
  EXPECT_TRUE(Contains(cfg, std::string("NODEID = ") + c.nextNodeId)) << cfg;
  EXPECT_EQ(ReadFile(std::filesystem::path(c.cfgFile).replace_extension(".bak").string()), c.cfg)
      << "the backup is the CFG as it was";
}

const std::string kRemoteWakeRecord = {0x40, static_cast<char>(0xD8), 0x0A, 0x01};

INSTANTIATE_TEST_SUITE_P(
    Cases, CfgLateFailure,
    ::testing::Values(
        // The EEPROM is written, then a conflicting eFuse record will not burn out.
        LateFailure{"EepromThenEfuseClearing", kRemoteWakeRecord, false,
                    "efuse-unburnable,pos=0-3,bits=FF", kEepromCfgFile, kEepromWrite, kGoodCfg,
                    0x4D, "eeprom.bin", Bytes{0x29, 0x81, 0x02, 0x5A, 0x11, 0x00, 0x00, 0x10},
                    "02 5A 11 00 00 11"},
        // The EEPROM is written, then its write counter does not take.
        LateFailure{"EepromThenWriteCounter", "", false, "eeprom-lost,word=7F,count=ever",
                    kEepromCfgFile, kEepromWrite, kGoodCfg, 108, "eeprom.bin",
                    Bytes{0x29, 0x81, 0x02, 0x5A, 0x11, 0x00, 0x00, 0x10}, "02 5A 11 00 00 11"},
        // The eFuse is burnt, then its node ID cannot be copied into the EEPROM.
        LateFailure{"EfuseThenEepromFollowUp", "", true, "eeprom-wrong,word=1-3,count=ever",
                    kEfuseCfgFile, kEfuseWrite,
                    "NODEID = 02 4B 56 00 00 20\nVID = 3A 7E\nPID = 33 31\nVERSION_INFO = 1.019\n",
                    99, "efuse.bin", Bytes{0x25, 0xC0, 0x00, 0x02, 0x4B, 0x56, 0x00, 0x00, 0x20},
                    "02 4B 56 00 00 21"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A write-back that fails after a good burn ---------------------------------------------

struct MediumCase {
  const char* name;
  const char* spec;
  const char* cfgFile;
  Arguments arguments;
};

void PrintTo(const MediumCase& c, std::ostream* out) {
  *out << c.name;
}

class FailedWriteBack : public CfgChecks, public ::testing::WithParamInterface<MediumCase> {};

// The backup cannot be written: the run fails with the file's code, yet what was burnt gets
// its patch registers and the CFG itself still moves on.
TEST_P(FailedWriteBack, FailsTheRunButStillAppliesThePatchRegisters) {
  const MediumCase& c = GetParam();
  Init(c.spec);
  WriteFile(c.cfgFile, kGoodCfg);
  std::filesystem::create_directory(Work() /
                                    std::filesystem::path(c.cfgFile).replace_extension(".bak"));
  const Outcome run = Run(c.arguments, "18");
  EXPECT_EQ(run.exitCode, 7) << run.console;
  EXPECT_TRUE(Contains(run.console, "#0 WrPatchToRegister...\n")) << run.console;
  EXPECT_TRUE(Contains(ReadFile(c.cfgFile), "NODEID = 02 5A 11 00 00 11"));
}

INSTANTIATE_TEST_SUITE_P(
    Media, FailedWriteBack,
    ::testing::Values(MediumCase{"Eeprom", kGigabit, kEepromCfgFile, kEepromWrite},
                      MediumCase{"Efuse", "chip=KVL3330AM", kEfuseCfgFile, kEfuseWrite}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
