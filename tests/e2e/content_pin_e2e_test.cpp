// The content flows a factory runs on every adapter, pinned by what they leave on the media:
// the built-in job, and the eFuse and EEPROM /w of a full CFG, through the real patch64 on a
// fresh emulated station. The eFuse and EEPROM images afterwards must match, byte for byte, the
// digests recorded before the flows learnt to keep what they read; a change in how the flows
// read or seek must never change what they write. The stations, CFG items and command lines
// are the performance benchmark's (benchmarks/flash_bench.py).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "patch/base/sha256.h"
#include "tests/support/efuse_audit_check.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

// Every item the chips take from a CFG file that changes what they hold.
const char* const kFullCfg =
    "NODEID = 02 5A 11 00 00 10\n"
    "STARTID = 02 5A 11 00 00 00\n"
    "ENDID = 02 5A 11 FF FF FF\n"
    "VID = 3A 7E\n"
    "PID = 33 31\n"
    "BCD_DEVICE = 31 04\n"
    "MANUFACTURE = Bench Co\n"
    "PRODUCT = Bench GbE\n"
    "LPM_BESL_EN = 01\n"
    "NO_REMOTE_WAKEUP = 01\n"
    "BOS_DESC_SUPERSPEED = 01\n"
    "DOCKING = 01\n"
    "ECM_FLOW_CTRL = 01\n"
    "SELF_POWER = 01\n"
    "LPM_EN = 01\n"
    "MAC_CLONE = 01\n"
    "APPLE_LIGHTNING = 01\n"
    "MDISWAP = 01\n"
    "LAN_DIS = 01\n"
    "SPI_FLASH_EN = 01\n"
    "LAN_WAKE_EN = 01\n"
    "GPHY_FLOW_CTRL = 01\n"
    "CTAPSHORT = 01\n"
    "LINK_CAPA = 04\n"
    "TXPOLSWAP = 51\n";
const char* const kEepromOnlyItems = "SN = 12 34 56\nLED_SEL_CFG = A9 0D\n";
const char* const kCfgVersion = "VERSION_INFO = 1.019\n";

struct PinCase {
  const char* name;
  const char* spec;  // null: the station the library makes by itself
  const char* cfgFile;
  bool eepromItems;
  std::vector<std::string> arguments;
  // SHA-256 of the media afterwards; empty: the station has no such file.
  const char* efuseDigest;
  const char* eepromDigest;
};

void PrintTo(const PinCase& c, std::ostream* out) {
  *out << c.name;
}

std::string Digest(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return "";
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  return Sha256Hex(Sha256(bytes));
}

class ContentPinE2e : public ::testing::TestWithParam<PinCase> {
 protected:
  std::filesystem::path WorkDir() const { return station_.Path() / "x64"; }

  ProcessOutcome Patch64(const std::vector<std::string>& arguments) {
    // An empty $KVL_SIM lets the library use (and make) the station in ./sim.
    return RunProcess(Patch64Program(), arguments, WorkDir(), {"KVL_SIM=", "NO_COLOR=1"},
                      station_.Path() / "console.txt");
  }

  TempDir station_;
};

TEST_P(ContentPinE2e, MediaMatchTheRecordedImages) {
  const PinCase& c = GetParam();
  std::filesystem::create_directories(WorkDir());
  std::ofstream(station_.Path() / "KvPGtoolUI.cfg") << "GUI_MODE=0\n";
  if (c.spec == nullptr) {
    const ProcessOutcome listed = Patch64({"/s"});
    ASSERT_TRUE(std::filesystem::exists(WorkDir() / "sim/adapters/0/efuse.bin")) << listed.output;
  } else {
    const ProcessOutcome made = RunProcess(KV_KVSIM_PATH, {"init", "sim", "--adapter", c.spec},
                                           WorkDir(), {}, station_.Path() / "kvsim.txt");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }
  if (c.cfgFile != nullptr) {
    std::ofstream(WorkDir() / c.cfgFile, std::ios::binary)
        << kFullCfg << (c.eepromItems ? kEepromOnlyItems : "") << kCfgVersion;
  }

  const ProcessOutcome run = Patch64(c.arguments);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ExpectNoEfuseViolations(WorkDir() / "sim");
  EXPECT_EQ(Digest(WorkDir() / "sim/adapters/0/efuse.bin"), c.efuseDigest);
  EXPECT_EQ(Digest(WorkDir() / "sim/adapters/0/eeprom.bin"), c.eepromDigest);
}

INSTANTIATE_TEST_SUITE_P(
    FactoryFlows, ContentPinE2e,
    ::testing::Values(PinCase{"BuiltInJob",
                              nullptr,
                              nullptr,
                              false,
                              {},
                              "40fde5be26498338d2319e458cf389836f82c3266cfbef402bce2418b00b2b93",
                              ""},
                      PinCase{"EepromFullCfg93c66",
                              "chip=KVL3330AM,eeprom=93c66",
                              "EE3330vB.cfg",
                              true,
                              {"/eeprom", "/w", "/93c66", "/#", "0"},
                              "4287072f60ce12d366abbd6e551b6c2d1b2eb2717b57926b8122265ed5a69637",
                              "88903eef6a9711a373a918ec362b8d6b8decf1c1c3790251b4f6cf2c0bb80cf4"},
                      PinCase{"EfuseFullCfgByteChip",
                              "chip=KVL3330vA,ic=7",
                              "EF3330vA.cfg",
                              false,
                              {"/efuse", "/w", "/#", "0"},
                              "57faf5c641b9004b08925a695d01b6df5d9f2f0c9333008f366ab463ce13a5ff",
                              ""},
                      PinCase{"EfuseFullCfgDwordChip",
                              "chip=KVL3360",
                              "EF3360.cfg",
                              false,
                              {"/efuse", "/w", "/#", "0"},
                              "50d21e4920693e7d18999886eb0c5f932b2e9bc5b2345dd72af4a5497695c967",
                              ""}),
    [](const ::testing::TestParamInfo<PinCase>& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
