// The CFG file as a pool of node IDs (and with /cfgsnchg serial numbers), through the real
// patch64 on emulated stations with two adapters: whatever form of line the reader accepts
// (a byte-order mark, lower case, a leading blank, a tab before '=', a longer keyword, a link
// to a file shared by stations), each adapter gets its own value and the file that holds the
// pool moves past both. A value that did not come from the file leaves its line alone, and a
// node ID that no station may have is refused with nothing programmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/support/efuse_audit_check.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

const std::string kBom = "\xEF\xBB\xBF";
const std::string kVersion = "VERSION_INFO = 1.019\n";

struct Outcome {
  int exitCode = -1;
  std::string console;
  std::string log;
};

// One accepted way of writing a line.
struct Form {
  const char* name;
  const char* lead;          // before the keyword
  bool lowerCase;            // the keyword in lower case
  const char* afterKeyword;  // between the keyword and '='
  bool bom;                  // the file starts with a byte-order mark before this line
  bool link;                 // the CFG is a link to a file shared by stations
};

// clang-format off
const Form kForms[] = {
    {"Plain",          "",  false, " ",  false, false},
    {"ByteOrderMark",  "",  false, " ",  true,  false},
    {"LowerCase",      "",  true,  " ",  false, false},
    {"LeadingBlank",   " ", false, " ",  false, false},
    {"TabBeforeEquals", "", false, "\t", false, false},
    {"LongerKeyword",  "",  false, "X ", false, false},
    {"LinkToPool",     "",  false, " ",  false, true},
};
// clang-format on

std::string Keyword(const Form& form, std::string keyword) {
  if (form.lowerCase) {
    std::ranges::transform(keyword, keyword.begin(), [](char c) { return c - 'A' + 'a'; });
  }
  return form.lead + keyword + form.afterKeyword + "= ";
}

// The medium programmed, with the file the chip's CFG is named by.
struct Medium {
  const char* name;
  const char* spec;
  const char* cfgFile;
  const char* nodeIdFile;  // /mgmtmac
  std::vector<std::string> write;
  const char* image;
};

const Medium kEfuse{"Efuse",        "chip=KVL3330AM", "EF3330vB.cfg",
                    "EFNodeID.cfg", {"/efuse", "/w"}, "efuse.bin"};
const Medium kEeprom{"Eeprom",       "chip=KVL3330AM,eeprom=93c56", "EE3330vB.cfg",
                     "EENodeID.cfg", {"/eeprom", "/w", "/93c56"},   "eeprom.bin"};

class CfgPool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Work());
    std::filesystem::create_directories(PoolDir());
    root_.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
  }

  std::filesystem::path Station() const { return root_.Path() / "st"; }
  std::filesystem::path Work() const { return root_.Path() / "x64"; }
  std::filesystem::path PoolDir() const { return root_.Path() / "pool"; }
  std::filesystem::path Image(const Medium& medium, int adapter) const {
    return Station() / "adapters" / std::to_string(adapter) / medium.image;
  }

  void Init(const Medium& medium, int adapters) {
    std::filesystem::remove_all(Station());
    std::vector<std::string> arguments{"init", Station().string()};
    for (int i = 0; i < adapters; ++i) {
      arguments.insert(arguments.end(), {"--adapter", medium.spec});
    }
    const ProcessOutcome made =
        RunProcess(KV_KVSIM_PATH, arguments, root_.Path(), {}, root_.Path() / "kvsim.txt");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  Outcome Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"/log", "/dbgmsg", "10"});
    const ProcessOutcome run =
        RunProcess(Patch64Program(), arguments, Work(), {"KVL_SIM=" + Station().string()},
                   root_.Path() / "out.txt");
    ExpectNoEfuseViolations(Station());
    return {run.exitCode, run.output, ReadPatch64Text(Work() / "patch.log")};
  }
  Outcome WriteAll(const Medium& medium, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments = medium.write;
    arguments.push_back("/all");
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return Run(arguments);
  }

  // Puts the CFG in place: in the work folder, or in the pool folder with a link to it.
  void PlaceCfg(const Medium& medium, const std::string& text, bool link) {
    PlaceFile(medium.cfgFile, text, link);
  }
  void PlaceFile(const std::string& name, const std::string& text, bool link) {
    const std::filesystem::path cfg = Work() / name;
    std::filesystem::remove(cfg);
    // Lock files stay once made: start without those of earlier cases.
    std::filesystem::remove(cfg.string() + ".lock");
    std::filesystem::remove(PoolDir() / "shared.cfg.lock");
    if (link) {
      std::ofstream(PoolDir() / "shared.cfg", std::ios::binary) << text;
      std::filesystem::create_symlink("../pool/shared.cfg", cfg);
    } else {
      std::ofstream(cfg, std::ios::binary) << text;
    }
  }
  // The file that holds the pool.
  std::string PoolText(const Medium& medium, bool link) const {
    return PoolText(medium.cfgFile, link);
  }
  std::string PoolText(const std::string& name, bool link) const {
    return ReadWholeFile((link ? PoolDir() / "shared.cfg" : Work() / name).string());
  }

  Bytes ReadImage(const Medium& medium, int adapter) const {
    std::ifstream file(Image(medium, adapter), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
  }
  static bool Holds(const Bytes& image, const Bytes& part) {
    return std::search(image.begin(), image.end(), part.begin(), part.end()) != image.end();
  }
  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  // The serial number's characters as the chip holds them (UTF-16 on these chips).
  static Bytes Utf16(const std::string& text) {
    Bytes bytes;
    for (char c : text) {
      bytes.insert(bytes.end(), {static_cast<uint8_t>(c), 0x00});
    }
    return bytes;
  }

  // The last byte of the node ID 02 4B 56 00 00 xx each adapter holds (-1: none of them).
  std::vector<int> NodeIdsHeld(const Medium& medium, int adapters) const {
    std::vector<int> held;
    for (int a = 0; a < adapters; ++a) {
      const Bytes image = ReadImage(medium, a);
      int found = -1;
      for (int last = 0x10; last < 0x20; ++last) {
        if (Holds(image, {0x02, 0x4B, 0x56, 0x00, 0x00, static_cast<uint8_t>(last)})) {
          found = last;
        }
      }
      held.push_back(found);
    }
    return held;
  }

  TempDir root_;
};

// Two adapters with /all from one CFG in every accepted form: two distinct node IDs, and the
// pool's file holds the third, in its own form; a link stays a link to the shared file,
// which is locked where it lives.
TEST_F(CfgPool, EveryAcceptedFormHandsOutDistinctNodeIds) {
  for (const Medium* medium : {&kEfuse, &kEeprom}) {
    for (const Form& form : kForms) {
      SCOPED_TRACE(std::string(medium->name) + " " + form.name);
      Init(*medium, 2);
      const std::string rest = "VID = 3A 7E\n" + kVersion;
      const std::string line = Keyword(form, "NODEID");
      PlaceCfg(*medium, (form.bom ? kBom : "") + line + "02 4B 56 00 00 10\n" + rest, form.link);
      const Outcome run = WriteAll(*medium);
      EXPECT_EQ(run.exitCode, 0) << run.console;
      const std::vector<int> held = NodeIdsHeld(*medium, 2);
      EXPECT_EQ(std::set<int>(held.begin(), held.end()), (std::set<int>{0x10, 0x11})) << run.log;
      EXPECT_EQ(PoolText(*medium, form.link),
                (form.bom ? kBom : "") + line + "02 4B 56 00 00 12\n" + rest);
      if (form.link) {
        EXPECT_TRUE(std::filesystem::is_symlink(Work() / medium->cfgFile));
        EXPECT_TRUE(std::filesystem::exists(PoolDir() / "shared.cfg.lock"));
        EXPECT_FALSE(std::filesystem::exists(Work() / (std::string(medium->cfgFile) + ".lock")));
      }
    }
  }
}

// The same for the serial number with /cfgsnchg: the SN line moves past both adapters.
TEST_F(CfgPool, EveryAcceptedFormHandsOutDistinctSerialNumbers) {
  for (const Medium* medium : {&kEfuse, &kEeprom}) {
    for (const Form& form : kForms) {
      SCOPED_TRACE(std::string(medium->name) + " " + form.name);
      Init(*medium, 2);
      const std::string line = Keyword(form, "SN");
      const std::string rest = "NODEID = 02 4B 56 00 00 10\n" + kVersion;
      PlaceCfg(*medium, (form.bom ? kBom : "") + line + "00 00 10\n" + rest, form.link);
      const Outcome run = WriteAll(*medium, {"/cfgsnchg"});
      EXPECT_EQ(run.exitCode, 0) << run.console;
      EXPECT_EQ(PoolText(*medium, form.link), (form.bom ? kBom : "") + line + "00 00 12\n" +
                                                  "NODEID = 02 4B 56 00 00 12\n" + kVersion);
      for (const char* serial : {"000010", "000011"}) {
        bool somewhere = false;
        for (int a = 0; a < 2; ++a) {
          const Bytes image = ReadImage(*medium, a);
          somewhere = somewhere || Holds(image, Utf16(serial));
        }
        EXPECT_TRUE(somewhere) << serial << " on no adapter\n" << run.log;
      }
    }
  }
}

// With /mgmtmac the node-ID file is the pool, in every accepted form; the CFG's own NODEID
// line stays as it was.
TEST_F(CfgPool, MgmtmacNodeIdFileInEveryFormHandsOutDistinctNodeIds) {
  for (const Medium* medium : {&kEfuse, &kEeprom}) {
    for (const Form& form : kForms) {
      SCOPED_TRACE(std::string(medium->name) + " " + form.name);
      Init(*medium, 2);
      const std::string cfg = "NODEID = 02 4B 56 00 00 1F\nVID = 3A 7E\n" + kVersion;
      PlaceCfg(*medium, cfg, false);
      const std::string line = Keyword(form, "NODEID");
      const std::string rest = "ENDID = 02 4B 56 00 00 FF\n";
      PlaceFile(medium->nodeIdFile, (form.bom ? kBom : "") + line + "02 4B 56 00 00 10\n" + rest,
                form.link);
      const Outcome run = WriteAll(*medium, {"/mgmtmac"});
      EXPECT_EQ(run.exitCode, 0) << run.console;
      const std::vector<int> held = NodeIdsHeld(*medium, 2);
      EXPECT_EQ(std::set<int>(held.begin(), held.end()), (std::set<int>{0x10, 0x11})) << run.log;
      EXPECT_EQ(PoolText(medium->nodeIdFile, form.link),
                (form.bom ? kBom : "") + line + "02 4B 56 00 00 12\n" + rest);
      EXPECT_EQ(PoolText(*medium, false), cfg);
    }
  }
}

// The pool moves only by what it handed out: /nicmac programs the adapter's own address, so
// the NODEID line stays as it was.
TEST_F(CfgPool, NicmacLeavesTheNodeIdLine) {
  for (const Medium* medium : {&kEfuse, &kEeprom}) {
    SCOPED_TRACE(medium->name);
    Init(*medium, 1);
    const std::string text = "NODEID = 02 4B 56 00 00 10\nVID = 3A 7E\n" + kVersion;
    PlaceCfg(*medium, text, false);
    std::vector<std::string> arguments = medium->write;
    arguments.insert(arguments.end(), {"/#", "0", "/nicmac"});
    const Outcome run = Run(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.console;
    EXPECT_EQ(PoolText(*medium, false), text);
    EXPECT_EQ(NodeIdsHeld(*medium, 1), std::vector<int>{-1}) << "the CFG's node ID is not used";
  }
}

// A node ID of all zeros is no station's address: refused as a group address is, with
// nothing programmed. /mapmac from a map without a node-ID record would burn one.
TEST_F(CfgPool, AllZeroNodeIdIsRefusedWithNothingProgrammed) {
  struct Case {
    const char* name;
    const Medium* medium;
    std::vector<std::string> arguments;
    int exitCode;
    const char* message;
    const char* nodeId = "00 00 00 00 00 00";
  };
  const Case cases[] = {
      {"MapWithoutNodeId",
       &kEfuse,
       {"/efuse", "/mapmac", "/#", "0"},
       69,
       "Efuse CFG NODEID Error!!!\n"},
      {"EfuseCfg", &kEfuse, {"/efuse", "/w", "/#", "0"}, 74, "Efuse CFG NODEID Error!!!\n"},
      {"EepromCfg",
       &kEeprom,
       {"/eeprom", "/w", "/93c56", "/#", "0"},
       106,
       "EEPROM CFG NODEID Error!!!\n"},
      // A group address, which the zeros are refused like.
      {"EepromCfgGroupAddress",
       &kEeprom,
       {"/eeprom", "/w", "/93c56", "/#", "0"},
       106,
       "EEPROM CFG NODEID Error!!!\n",
       "03 4B 56 00 00 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Init(*c.medium, 1);
    // A map of the eFuse with only a MDISWAP record, no PLA 0xC000 record.
    std::string map = "40 D8 42 20 ";
    for (int i = 4; i < 464; ++i) {
      map += "FF ";
    }
    std::ofstream(Work() / "EF3330vB.map", std::ios::binary) << map;
    const std::string text = "NODEID = " + std::string(c.nodeId) + "\n" + kVersion;
    PlaceCfg(*c.medium, text, false);
    const Bytes before = ReadImage(*c.medium, 0);
    const Outcome run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.console;
    EXPECT_TRUE(Contains(run.log, c.message)) << run.log;
    EXPECT_FALSE(Contains(run.log, "Successfully")) << run.log;
    EXPECT_EQ(ReadImage(*c.medium, 0), before) << "nothing programmed";
    EXPECT_EQ(PoolText(*c.medium, false), text);
  }
}

}  // namespace KV_UNITY_ID
