/*
 * Feeds short CFG texts to the reader and checks the result code, the console output and the items
 * left in the CFG table. Most texts join a node ID line, the lines under test and the version
 * line, because the reader refuses a file without a version. UseChip comes before the read, and a
 * test that needs the chip to hold something fills NIC items or the EEPROM image between the two.
 * The parameterised suites cover single lines and node ID ranges; the tests after them cover
 * stored and derived items, line ends, the node-ID file and flags.
 */
#include "patch/autoload/cfg_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "patch/base/result_codes.h"
#include "tests/support/cfg_test_support.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

const std::string kNodeId = "NODEID = 02 C5 A1 68 00 01\n";
// A missing version is noticed only after the last line, so an error in an earlier line still ends
// the read with its own code.
const std::string kVersion = "VERSION_INFO = 1.019\n";

// One line between a node ID and the version line, and what the read answers.
struct LineCase {
  const char* name;
  CfgChip chip;
  std::string line;
  // 0 means that the line does not stop the read, which also holds for lines that are skipped,
  // such as comments.
  uint32_t expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of the struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}

class CfgLineTest : public CfgReaderTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CfgLineTest, AcceptsOrRefusesTheLine) {
  const LineCase& c = GetParam();
  UseChip(c.chip);
  EXPECT_EQ(Read(kNodeId + c.line + "\n" + kVersion), c.expected) << Console();
  if (c.expected != 0) {
    EXPECT_NE(Console().find("Please Check CFG file"), std::string::npos) << Console();
    EXPECT_NE(Console().find("Line 2 of"), std::string::npos) << Console();
  }
}

// Many cases come in pairs that differ in one detail. A comment glued to the value is cut off,
// while a blank left behind the value makes the line wrong. PID 33 20 is 0x3320, which the 3330
// row refuses, and 33 31 is in no row. LongLine has 162 characters, 12 of text and 150 blanks. An
// unknown keyword ends with the medium's own code, not the general CFG error. The lambda at the
// end turns each name into part of a test name, so names must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Grammar, CfgLineTest,
    ::testing::Values(
        LineCase{"VidTrailingBlank", k3330vB, "VID = 12 34 ", E_PG_CHECK_CFG_FILE},
        LineCase{"VidGluedComment", k3330vB, "VID = 12 34;own vendor", 0},
        LineCase{"VidBlankBeforeComment", k3330vB, "VID = 12 34 ;own vendor", E_PG_CHECK_CFG_FILE},
        LineCase{"VidOneToken", k3330vB, "VID = 12", E_PG_CHECK_CFG_FILE},
        LineCase{"VidNotHex", k3330vB, "VID = 1G 34", E_PG_CHECK_CFG_FILE},
        LineCase{"FlagOneDigit", k3330vB, "LPM_EN = 1", E_PG_CHECK_CFG_FILE},
        LineCase{"FlagTwoDigits", k3330vB, "LPM_EN = 01", 0},
        LineCase{"FlagOutOfRange", k3330vB, "MDISWAP = 02", E_PG_CHECK_CFG_FILE},
        LineCase{"CommentLine", k3330vB, "; MDISWAP = 07", 0},
        LineCase{"CommentInColumnFive", k3330vB, "VID ;= 12 34", 0},
        LineCase{"ShortLine", k3330vB, "ab=1", 0},
        LineCase{"IndentedKeyword", k3330vB, "          MDISWAP = 01", 0},
        LineCase{"LowerCaseKeyword", k3330vB, "mdiswap = 01", 0},
        LineCase{"UnknownKeyword", k3330vB, "COLOUR = 01", E_PG_EEPROM_UNKNOWN_KEYWORD},
        LineCase{"NoEquals", k3330vB, "MDISWAP 01", E_PG_CHECK_CFG_FILE},
        LineCase{"IgnoredKeyword", k3330vB, "SW_FEATURE = anything at all", 0},
        LineCase{"LongLine", k3330vB, "MDISWAP = 01" + std::string(150, ' '), E_PG_CHECK_CFG_FILE},
        LineCase{"SerialOnChipWithout", k3330vA, "SN = 12 34 56", E_PG_CHECK_CFG_FILE},
        LineCase{"SerialNotHex", k3330vB, "SN = 12 34 5G", E_PG_CHECK_CFG_FILE},
        LineCase{"SerialThreeDigitToken", k3330vB, "SN = 123 4 56", E_PG_CHECK_CFG_FILE},
        LineCase{"LinkCapaSixOnFastEthernet", k3320B, "LINK_CAPA = 06", E_PG_CHECK_CFG_FILE},
        LineCase{"LinkCapaFourOnFastEthernet", k3320B, "LINK_CAPA = 02", 0},
        LineCase{"LinkCapaOdd", k3330vB, "LINK_CAPA = 03", E_PG_CHECK_CFG_FILE},
        LineCase{"DisableU2WithoutSupport", k3340vA, "DISABLE_U2SUSPHY = 01", E_PG_CHECK_CFG_FILE},
        LineCase{"DisableU2WithSupport", k3330vA, "DISABLE_U2SUSPHY = 01", 0},
        LineCase{"PidOfAnotherFamily", k3330vB, "PID = 33 20", E_PG_FORMAT_MISMATCH},
        LineCase{"PidOfTheFamily", k3330vB, "PID = 33 31", 0},
        LineCase{"VersionWrong", k3330vB, "VERSION_INFO = 1.018", E_PG_CONFIG_VERSION_MISMATCH},
        LineCase{"ProductTooLong", k3330vB, "PRODUCT = " + std::string(25, 'x'),
                 E_PG_CHECK_CFG_FILE},
        LineCase{"ProductWithoutBlank", k3330vB, "PRODUCT =Acme", E_PG_CHECK_CFG_FILE},
        LineCase{"ProductControlCharacter", k3330vB, "PRODUCT = Ac\x01me", E_PG_CHECK_CFG_FILE}),
    [](const auto& info) { return std::string(info.param.name); });

struct RangeCase {
  const char* name;
  // Includes the node ID line, unlike a LineCase, because the order of NODEID and its range lines
  // matters here.
  std::string lines;
  uint32_t expected;
  const char* message;
};

void PrintTo(const RangeCase& c, std::ostream* out) {
  *out << c.name;
}

class NodeIdRangeTest : public CfgReaderTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(NodeIdRangeTest, ChecksTheNodeIdAgainstItsRange) {
  const RangeCase& c = GetParam();
  UseChip(k3330vB);
  EXPECT_EQ(Read(c.lines + kVersion), c.expected) << Console();
  EXPECT_NE(Console().find(c.message), std::string::npos) << Console();
}

// Both bounds are inclusive: a node ID equal to STARTID and ENDID passes, while a start one higher
// (68 00 02 against 68 00 01) or an end one lower is refused. A range line needs the node ID read
// before it, so STARTID on the first line finds none yet.
INSTANTIATE_TEST_SUITE_P(
    Ranges, NodeIdRangeTest,
    ::testing::Values(
        RangeCase{"InsideRange",
                  kNodeId + "STARTID = 02 C5 A1 00 00 00\nENDID = 02 C5 A1 FF FF FF\n", 0, ""},
        RangeCase{"AtBothEnds",
                  kNodeId + "STARTID = 02 C5 A1 68 00 01\nENDID = 02 C5 A1 68 00 01\n", 0, ""},
        RangeCase{"BelowStart", kNodeId + "STARTID = 02 C5 A1 68 00 02\n", E_PG_FORMAT_MISMATCH,
                  "STARTID's boundary"},
        RangeCase{"BeyondEnd", kNodeId + "ENDID = 02 C5 A1 68 00 00\n", E_PG_FORMAT_MISMATCH,
                  "ENDID's boundary"},
        RangeCase{"StartBeforeNodeId", "STARTID = 02 C5 A1 00 00 00\n" + kNodeId,
                  E_PG_FORMAT_MISMATCH, "The NODEID is empty !!!"},
        RangeCase{"NodeIdFiveValues", "NODEID = 02 C5 A1 68 00\n", E_PG_CHECK_CFG_FILE,
                  "hit_num = NODEID"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CfgReaderTest, RefusesBeforeReadingWhatItCannotUse) {
  UseChip(k3330vB);
  EXPECT_EQ(Read(kNodeId), E_PG_CONFIG_VERSION_MISMATCH);
  EXPECT_NE(Console().find("Configuration Version does not exist"), std::string::npos);

  // The file is opened by this name, so the text given to Read plays no part in the answer.
  Context().CfgFileName = "/nonexistent/folder/chip.cfg";
  EXPECT_EQ(Read(kNodeId + kVersion), E_PG_FILE_NOT_FOUND);
  EXPECT_NE(Console().find("Can't open /nonexistent/folder/chip.cfg !!"), std::string::npos);

  // The target bit is checked before a file is opened, so this answer does not depend on the path
  // set above.
  UseChip(k3330vB, PG_TARGET_EFUSE);
  EXPECT_EQ(Read(kNodeId + kVersion), E_PG_NOT_SUPPORT_MODE);
}

TEST_F(CfgReaderTest, KeepsWhatDiffersFromTheDefaultsOrWhatTheChipHolds) {
  UseChip(k3330vB);
  ASSERT_EQ(Read(kNodeId + "VID = 3A 7E\nPID = 12 34\nMDISWAP = 00\nTXPOLSWAP = 50\n" + kVersion),
            0u)
      << Console();
  EXPECT_EQ(Data(ItemId::NodeId), (Bytes{0x02, 0xC5, 0xA1, 0x68, 0x00, 0x01}));
  EXPECT_EQ(Data(ItemId::Vid), Bytes{});  // the vendor's own ID is the default
  // Words are stored low byte first: the line's 12 34 is 0x1234 and becomes 34 12.
  EXPECT_EQ(Data(ItemId::Pid), (Bytes{0x34, 0x12}));
  // The line's 00 equals the default and the chip holds nothing else, so no item is kept.
  EXPECT_EQ(Data(ItemId::MdiSwap), Bytes{});
  EXPECT_EQ(Data(ItemId::TxPolSwap), Bytes{0x50});
  // The last two bytes are 0x03FB, low byte first, which is 1019 for the version text 1.019.
  EXPECT_EQ(Data(ItemId::VersionInfo), (Bytes{0x0A, 0x02, 0xFB, 0x03}));

  UseChip(k3330vB);
  // With other values in the chip, the same VID and MDISWAP lines must now be kept although they
  // name the defaults; otherwise the old values would stay in the chip.
  KeepItemByte(NicItem(ItemId::MdiSwap), 1);
  KeepItemWord(NicItem(ItemId::Vid), 0x1111);
  ASSERT_EQ(Read(kNodeId + "VID = 3A 7E\nMDISWAP = 00\n" + kVersion), 0u) << Console();
  EXPECT_EQ(Data(ItemId::MdiSwap), Bytes{0x00});
  EXPECT_EQ(Data(ItemId::Vid), (Bytes{0x7E, 0x3A}));
}

TEST_F(CfgReaderTest, StringDescriptorsInBothForms) {
  UseChip(k3330vB);
  ASSERT_EQ(Read(kNodeId + "MANUFACTURE = Acme\nPRODUCT = USB 10/100/1000 LAN\n" + kVersion), 0u)
      << Console();
  // A USB string descriptor: the length 10 is 2 header bytes plus 4 characters of 2 bytes, 0x03 is
  // the string type, and each character is UTF-16 with its low byte first.
  EXPECT_EQ(Data(ItemId::Manufacture), (Bytes{10, 0x03, 'A', 0, 'c', 0, 'm', 0, 'e', 0}));
  EXPECT_EQ(Data(ItemId::Product), Bytes{});  // the profile's own name

  UseChip(k3330vC);
  ASSERT_EQ(Read(kNodeId + "MANUFACTURE = Acme Labs;x\n" + kVersion), 0u) << Console();
  // The packed form stores one byte per character, but its length byte still counts the full
  // descriptor: 2 + 2 * 9 = 20 for "Acme Labs". The comment after the semicolon is not part of the
  // name.
  EXPECT_EQ(Data(ItemId::Manufacture),
            (Bytes{0xFF, 20, 0x03, 'A', 'c', 'm', 'e', ' ', 'L', 'a', 'b', 's'}));
}

TEST_F(CfgReaderTest, SerialNumberForms) {
  struct Case {
    const char* name;
    CfgChip chip;
    std::string extraLines;
    Bytes expected;
  };
  // Format 1 has the characters alone, each followed by a zero byte. The packed formats count as a
  // full descriptor does: 0x0E is 2 + 2 * 6, and 0x14 is 2 + 2 * 9 once the three prefix
  // characters are added.
  const Case cases[] = {
      {"Format1", k3330vB, "", {'1', 0, '2', 0, '3', 0, '4', 0, '5', 0, 'F', 0}},
      {"Format2", k3330vC, "", {0xFF, 0x0E, 0x03, '1', '2', '3', '4', '5', 'F'}},
      // The prefix is the bcdDevice as hex text, low nibble first: 0x3104 gives "401".
      {"Format3Prefix",
       k3330BvA,
       "BCD_DEVICE = 31 04\n",
       {0xFF, 0x14, 0x03, '4', '0', '1', '1', '2', '3', '4', '5', 'F'}},
      {"Format3DerivedBcd",
       k3380,
       "",
       {0xFF, 0x14, 0x03, '4', '0', '1', '1', '2', '3', '4', '5', 'F'}},
      {"Format3ProfileBcd",
       k3330BvA,
       "",
       {0xFF, 0x14, 0x03, '0', '0', '1', '1', '2', '3', '4', '5', 'F'}},
  };
  for (const Case& c : cases) {
    UseChip(c.chip);
    // The lower-case f in the line must come out as 'F' in each format.
    ASSERT_EQ(Read(kNodeId + "SN = 12 34 5f\n" + c.extraLines + kVersion), 0u)
        << c.name << Console();
    EXPECT_EQ(Data(ItemId::Sn), c.expected) << c.name;
  }
}

TEST_F(CfgReaderTest, ExistingSerialNumberIsKeptUnlessWrsn) {
  UseChip(k3330vC);
  const uint8_t chip[] = {0xFF, 0x0E, 0x03, 'A', 'A', 'A', 'A', 'A', 'A'};
  // The chip's serial number differs from the line's, so the check shows which of the two won.
  KeepItem(NicItem(ItemId::Sn), chip);
  ASSERT_EQ(Read(kNodeId + "SN = 12 34 56\n" + kVersion), 0u) << Console();
  EXPECT_EQ(Data(ItemId::Sn), Bytes(std::begin(chip), std::end(chip)));

  // UseChip is not called again, so the chip still holds its serial number and the flag alone
  // changes the outcome.
  Context().Flags.ForceSerialWrite = 1;
  ASSERT_EQ(Read(kNodeId + "SN = 12 34 56\n" + kVersion), 0u) << Console();
  EXPECT_EQ(Data(ItemId::Sn), (Bytes{0xFF, 0x0E, 0x03, '1', '2', '3', '4', '5', '6'}));
}

TEST_F(CfgReaderTest, SwFeatureFromDockingSelfPowerAndMacClone) {
  struct Case {
    const char* name;
    CfgChip chip;
    std::string lines;
    Bytes expected;
    // SELF_POWER = 01 sets SelfPowerOn, 00 sets SelfPowerOff, and without the line both stay 0.
    uint32_t selfPowerOn;
    uint32_t selfPowerOff;
  };
  // In the first case 0x03 is MAC clone in bit 0 and self-power in bit 1; DOCKING = 01 adds
  // nothing there. In the second, docking alone gives 0x01.
  const Case cases[] = {
      // The gigabit family has no docking bit of its own; MAC clone is bit 0 there.
      {"GigabitSelfPowerAndClone", k3330vA, "DOCKING = 01\nSELF_POWER = 01\nMAC_CLONE = 01\n",
       Bytes{0x03}, 1, 0},
      // The 10/100 family: docking bit 0, no MAC clone.
      {"FastEthernetDocking", k3320B, "DOCKING = 01\nSELF_POWER = 00\nMAC_CLONE = 01\n",
       Bytes{0x01}, 0, 1},
      {"NothingAsked", k3330vA, "", Bytes{}, 0, 0},
  };
  for (const Case& c : cases) {
    UseChip(c.chip);
    KeepItemByte(NicItem(ItemId::SelfPower), 0);  // the chip holds it: 00 is kept too
    // Cleared for each case, so that the values checked below come from this read and not from the
    // one before.
    Context().SelfPowerOn = Context().SelfPowerOff = 0;
    ASSERT_EQ(Read(kNodeId + c.lines + kVersion), 0u) << c.name << Console();
    EXPECT_EQ(Data(ItemId::SwFeature), c.expected) << c.name;
    EXPECT_EQ(Context().SelfPowerOn, c.selfPowerOn) << c.name;
    EXPECT_EQ(Context().SelfPowerOff, c.selfPowerOff) << c.name;
  }
}

TEST_F(CfgReaderTest, LinkCapabilityBecomesPhyValues) {
  struct Case {
    const char* name;
    std::string lines;
    Bytes gbcr;
    Bytes flowControl;
  };
  // Read the byte pairs as words, low byte first. Going from 06 to 04 drops the gigabit bit 0x0200
  // from the first word. Going on to 02 drops the 100 Mbit/s bits 0x0180 from the second, 0x01E1
  // to 0x0061, and pause adds 0x0C00, as in 0x0DE1. TenOnlyWithPause puts the flow-control line
  // first, which must make no difference, since the values are derived after all lines are read.
  const Case cases[] = {
      {"Gigabit", "LINK_CAPA = 06\n", {0x00, 0x02}, {0xE1, 0x01}},
      {"HundredWithPause", "LINK_CAPA = 04\nGPHY_FLOW_CTRL = 01\n", {0x00, 0x00}, {0xE1, 0x0D}},
      {"TenOnlyWithPause", "GPHY_FLOW_CTRL = 01\nLINK_CAPA = 02\n", {0x00, 0x00}, {0x61, 0x0C}},
      {"TenOnly", "LINK_CAPA = 02\n", {0x00, 0x00}, {0x61, 0x00}},
  };
  for (const Case& c : cases) {
    UseChip(k3330vB);
    KeepItemByte(NicItem(ItemId::LinkCapa), 4);  // so that the default 06 is kept as well
    ASSERT_EQ(Read(kNodeId + c.lines + kVersion), 0u) << c.name << Console();
    EXPECT_EQ(Data(ItemId::GphyGbcr), c.gbcr) << c.name;
    EXPECT_EQ(Data(ItemId::GphyFlowCtrl), c.flowControl) << c.name;
  }
}

TEST_F(CfgReaderTest, WindowsLineEndsAndByteOrderMarkReadAlike) {
  const std::string fixture = kNodeId +
                              "STARTID = 02 C5 A1 00 00 00\n"
                              "; a comment\n"
                              "PID = 12 34;glued comment\n"
                              "MANUFACTURE = Acme Labs\n"
                              "SN = 12 34 5F\n"
                              "MDISWAP = 01\n" +
                              kVersion;
  std::string windows;
  for (char c : fixture) {
    windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  UseChip(k3330vC);
  ASSERT_EQ(Read(fixture), 0u) << Console();
  // A copy of the table, taken as the reference before the later reads fill it again.
  const auto unix = Context().Eeprom.EepromCfgTable;
  // EF BB BF is the UTF-8 byte order mark. It lands directly before NODEID on the first line,
  // where it must not count as part of the keyword.
  for (const std::string& text : {windows, "\xEF\xBB\xBF" + windows, "\xEF\xBB\xBF" + fixture}) {
    // Without this, items from the previous read would remain and could hide a line that the new
    // text failed to deliver.
    InitItemTable(Cfg());
    ASSERT_EQ(Read(text), 0u) << Console();
    EXPECT_EQ(std::memcmp(&unix, &Context().Eeprom.EepromCfgTable, sizeof unix), 0);
  }
}

TEST_F(CfgReaderTest, NodeIdFileSuppliesTheNodeIdWithMgmtmac) {
  UseChip(k3330vB);
  Context().Flags.MacFromNodeIdFile = 1;
  // This file needs no version line, because the version seen in the CFG file counts for both.
  WriteNodeIdFile("NODEID = 02 C5 A1 00 00 07\nSTARTID = 02 C5 A1 00 00 00\nMDISWAP = 01\n");
  // The CFG file's own NODEID and ENDID must be ignored here: an ENDID of all zeros lies below the
  // node ID and would otherwise end the read with a range error.
  ASSERT_EQ(Read("NODEID = 02 C5 A1 68 00 01\nENDID = 00 00 00 00 00 00\n" + kVersion), 0u)
      << Console();
  EXPECT_EQ(Data(ItemId::NodeId), (Bytes{0x02, 0xC5, 0xA1, 0x00, 0x00, 0x07}));
  EXPECT_EQ(Data(ItemId::MdiSwap), Bytes{});  // other lines of the node-ID file do not count
}

TEST_F(CfgReaderTest, ManchgKeepsTheChipsNodeId) {
  UseChip(k3330vB);
  Context().Flags.MacUnchanged = 1;
  // The offset in EepromImage where the chip's node ID is looked up; the bytes below are copied to
  // the same place.
  Context().Eeprom.EepromNodeIdVer = 2;
  const uint8_t held[] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  std::memcpy(Context().Eeprom.EepromImage.data() + 2, held, sizeof held);
  ASSERT_EQ(Read(kNodeId + kVersion), 0u) << Console();
  EXPECT_EQ(Data(ItemId::NodeId), Bytes(std::begin(held), std::end(held)));

  // An image of 0xFF bytes holds no node ID, so the read falls back to the one in the CFG file,
  // even with the flag still set.
  Context().Eeprom.EepromImage.fill(0xFF);
  ASSERT_EQ(Read(kNodeId + kVersion), 0u) << Console();
  EXPECT_EQ(Data(ItemId::NodeId), (Bytes{0x02, 0xC5, 0xA1, 0x68, 0x00, 0x01}));
}

}  // namespace KV_UNITY_ID

namespace KV_UNITY_ID {

TEST_F(CfgReaderTest, LanDisableLineKeepsTheLanItemsAndTheGpioPatch) {
  UseChip(k3330vB);
  // This single line yields two items: LanDis itself and the GpioPatch that is derived from it.
  ASSERT_EQ(Read(kNodeId + "LAN_DIS = 01\n" + kVersion), 0u) << Console();
  EXPECT_EQ(Data(ItemId::LanDis), Bytes{0x01});
  EXPECT_EQ(Data(ItemId::GpioPatch), (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0x84, 0x00}));

  // Turning off what the chip has on asks for it to be cleared.
  UseChip(k3330vB);
  KeepItemByte(NicItem(ItemId::LinkOk), 1);
  ASSERT_EQ(Read(kNodeId + "LINK_OK = 00\n" + kVersion), 0u) << Console();
  // Only the bit for LINK_OK is tested, so other bits in the clear mask do not affect this check.
  EXPECT_EQ(Context().LanCfgClrVal & 0x04, 0x04u);
  // Unlike MDISWAP = 00 over a held 1, this 00 is not kept as an item; the request is carried by
  // the clear mask.
  EXPECT_EQ(Data(ItemId::LinkOk), Bytes{});
}

}  // namespace KV_UNITY_ID
