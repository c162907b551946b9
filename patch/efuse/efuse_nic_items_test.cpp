/*
 * Runs the eFuse parser, the configuration reader and the LAN clear functions against a simulated
 * chip whose fuses are set byte by byte. The parameterised test parses one content per case and
 * looks for a text in the log. The single tests cover recovery, an unknown keyword and the LAN
 * clear rules, checking item tables, flags and the fuses left behind.
 */
#include "patch/efuse/efuse_nic_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/base/efuse_items.h"
#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_cfg_reader.h"
#include "patch/efuse/efuse_display.h"
#include "patch/efuse/efuse_lan_clear.h"
#include "tests/support/efuse_profiled_nic.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

// `content` is placed at fuse position 0, and `result` is the code expected from the parse.
struct ParseCase {
  const char* name;
  std::vector<uint8_t> content;
  uint32_t result;
  const char* shown;  // in the item display
};

// GoogleTest finds this overload by its name and prints the case name rather than the raw bytes of
// the struct.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class EfuseContentTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(EfuseContentTest, ParsedAndShown) {
  const ParseCase& c = GetParam();
  ProfiledEfuseNic nic("chip=KVL3330vA,ic=7");
  nic.SetFuses(0, c.content);
  IoRequest* context = nic.context();
  StdoutCapture console;
  InitEfuseItemTables(context);
  const uint32_t parsed = SetEFuseTableFromNic(context, &nic.adapter());
  EXPECT_EQ(parsed, c.result) << nic.Log();
  // Items are shown only after a good parse. For a failing case the expected text has to come from
  // the parser itself.
  if (parsed == 0) {
    ShowEfuseItems(context, &nic.adapter());
  }
  EXPECT_NE(nic.Log().find(c.shown), std::string::npos) << nic.Log();
}

// Each record is a header, a two-byte address and the data. Header 0x20 brings one data byte and
// 0x23 four: in VersionRecord, 0A 02 reads as 2.10, and FB 03 is 0x03FB, or 1019, shown as 1.019.
INSTANTIATE_TEST_SUITE_P(
    Content, EfuseContentTest,
    ::testing::Values(
        ParseCase{"EepromEnOff", {0x20, 0xE8, 0x3C, 0x07}, 0, "EFUSE_EEPROM_EN = 00\n"},
        ParseCase{"EepromEnOn", {0x20, 0xE8, 0x3C, 0x17}, 0, "EFUSE_EEPROM_EN = 01\n"},
        ParseCase{"NoVersionRecord", {}, 0, "EFuse PG Version(CFG Version) = N/A\n"},
        ParseCase{"VersionRecord",
                  {0x23, 0xE8, 0x18, 0x0A, 0x02, 0xFB, 0x03},
                  0,
                  "EFuse PG Version(CFG Version) = V2.10(1.019) \n"},
        ParseCase{"NotRecognised",
                  {0x20, 0x12, 0x34, 0x56},
                  E_PG_EFUSE_CONFIG,
                  "The content of EFuse is not recongized!!!\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A content error is burnt out record by record with /rec, and the walk goes on.
TEST(SetEFuseTableFromNic, RecoveryBurnsTheRecordOut) {
  ProfiledEfuseNic nic("chip=KVL3330vA,ic=7");
  // The first four bytes form a record with an address the parser does not know; the next four
  // form a good one that sets MdiSwap.
  nic.SetFuses(0, {0x20, 0x12, 0x34, 0x56, 0x40, 0xD8, 0x42, 0x20});
  IoRequest* context = nic.context();
  context->Flags.Recovery = 1;
  StdoutCapture console;
  InitEfuseItemTables(context);
  EXPECT_EQ(SetEFuseTableFromNic(context, &nic.adapter()), 0u) << nic.Log();
  // Exactly the bad record is zeroed, and its neighbour keeps all its bytes.
  EXPECT_EQ(nic.Fuses(0, 8), (std::vector<uint8_t>{0, 0, 0, 0, 0x40, 0xD8, 0x42, 0x20}));
  // Proves that the walk continued behind the burnt record.
  EXPECT_TRUE(ItemPresent(EfuseNicItems(context->Efuse), ItemId::MdiSwap));
  EXPECT_NE(context->Efuse.EfuseIoErr & EFUSE_IO_ERR_RECOVERY, 0u);
}

// GPIO_PATCH has no keyword for the eFuse: a line naming it is an unknown keyword.
TEST(SetEFuseTableFromCfg, GpioPatchLineIsUnknown) {
  ProfiledEfuseNic nic("chip=KVL3330vA,ic=7");
  IoRequest* context = nic.context();
  TempDir folder;
  folder.Write("EF3330vA.cfg",
               "NODEID = 02 4B 56 00 00 10\nGPIO_PATCH = 01\nVERSION_INFO = 1.019\n");
  // Kept in a named variable because CfgFileName stores only the pointer, which must stay valid
  // through the call below.
  const std::string name = (folder.Path() / "EF3330vA.cfg").string();
  context->CfgFileName = name.c_str();
  context->Flags.CfgUnchanged = 1;
  StdoutCapture console;
  InitEfuseItemTables(context);
  EXPECT_EQ(SetEFuseTableFromCfg(context, &nic.adapter()), E_PG_EFUSE_UNKNOWN_KEYWORD);
  EXPECT_NE(nic.Log().find("Unknow keyword GPIO_PATCH"), std::string::npos) << nic.Log();
}

TEST(SetEfuseClearLanCfg, VersionOneLinkOkOnIsClearedForLanDisable) {
  ProfiledEfuseNic nic("chip=KVL3330vA,ic=7");
  IoRequest* context = nic.context();
  context->HwSuppLanCfgVer = 1;
  // Bit 0 asks for LAN disable; the 4 expected below is bit 2, link OK.
  context->LanCfgVal = 1;
  context->LanCfgClrVal = 0;
  InitEfuseItemTables(context);
  // Set in the item table only, with no fuses burnt, because SetEfuseClearLanCfg decides from the
  // table.
  KeepItemByte(*FindItem(EfuseNicItems(context->Efuse), ItemId::LinkOk), 1);
  StdoutCapture console;
  EXPECT_EQ(SetEfuseClearLanCfg(context, &nic.adapter()), 0u);
  EXPECT_EQ(context->LanCfgClrVal, 4u);
}

// The same link OK record is tried twice: with version 0 the fuses must not change, and with
// version 1 all four bytes of the record, header included, must become 0x00.
TEST(EfuseClearLinkOk, NoLanVersionFailsBeforeTouchingTheEfuse) {
  ProfiledEfuseNic nic("chip=KVL3330vA,ic=7");
  nic.context()->HwSuppLanCfgVer = 0;
  nic.SetFuses(0, {0x20, 0xE8, 0x5B, 0x02});
  // Taken after SetFuses, so the comparison covers the record as well as the untouched rest.
  const std::vector<uint8_t> before = nic.Fuses();
  StdoutCapture console;
  EXPECT_EQ(EfuseClearLinkOk(nic.context(), &nic.adapter()), E_PG_EFUSE_LAN_CFG_ERROR);
  EXPECT_EQ(nic.Fuses(), before);
  nic.context()->HwSuppLanCfgVer = 1;
  EXPECT_EQ(EfuseClearLinkOk(nic.context(), &nic.adapter()), 0u);
  EXPECT_EQ(nic.Fuses(0, 4), (std::vector<uint8_t>(4, 0x00))) << "voided";
}

}  // namespace KV_UNITY_ID
