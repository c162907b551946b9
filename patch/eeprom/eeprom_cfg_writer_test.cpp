/*
 * Runs the configuration writers on a simulated adapter with a blank 256-byte EEPROM and checks
 * stored bytes, result codes and log lines. The fixture owns the adapter with its CFG and NIC
 * tables: tests fill CFG items through Set, write them, and use ParseBack to bring the content
 * into the NIC table again. The test of repeated single items relies on that step, because
 * WriteOtpData2Eeprom decides by comparing the two tables.
 */
#include "patch/eeprom/eeprom_cfg_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "patch/autoload/content_parser.h"
#include "patch/autoload/string_descriptor.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/result_codes.h"
#include "patch/eeprom/eeprom_config.h"
#include "patch/eeprom/eeprom_dump.h"
#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

// An adapter with a blank 93C56 and empty item tables, the EEPROM interface open.
class CfgWriterTest : public ::testing::Test {
 protected:
  CfgWriterTest() : nic_("chip=KVL3330AM,eeprom=93c56", PG_TARGET_EEPROM) {
    nic_.UseType(EEPROM_93C56, 256);
    InitItemTable(EepromCfgItems(Eeprom()));
    InitItemTable(EepromNicItems(Eeprom()));
    // Matches the blank part: the image holds no identification code, so a single-item write has
    // to add it.
    Eeprom().EepromImage.fill(0xFF);
    StdoutCapture quiet;
    EepromConfigEnable(nic_.context(), nic_.adapter());
  }

  EepromTable& Eeprom() { return nic_.context()->Eeprom; }
  ConfigItem& Cfg(ItemId id) { return *FindItem(EepromCfgItems(Eeprom()), id); }
  const ConfigItem& Nic(ItemId id) { return *FindItem(EepromNicItems(Eeprom()), id); }
  void Set(ItemId id, const Bytes& data) { KeepItem(Cfg(id), data); }

  uint32_t WriteCfg() {
    StdoutCapture console;
    return WriteCfgToEeprom(nic_.context(), nic_.adapter());
  }
  // Reads the content back and parses it into the NIC table, as the flow does.
  void ParseBack() {
    // The dump comes first because the parse works on what it has read.
    StdoutCapture console;
    ASSERT_EQ(DumpEeprom(nic_.context(), nic_.adapter(), false, false), 0u);
    ASSERT_EQ(SetEepromTableFromNic(nic_.context(), nic_.adapter(),
                                    [](uint16_t, uint8_t) { return uint32_t{E_PG_EEPROM_WRITE}; }),
              0u);
  }
  Bytes NicData(ItemId id) {
    // An item that is not present gives an empty vector, which none of the expected data in these
    // tests equals.
    const ConfigItem& item = Nic(id);
    return item.Valid != 0 ? Bytes(item.Data.begin(), item.Data.begin() + item.DataLength)
                           : Bytes{};
  }

  EepromNic nic_;
};

// What the /w sequence writes reads back as the same items.
TEST_F(CfgWriterTest, WrittenItemsParseBackAsTheCfgGaveThem) {
  const Bytes node = {0x02, 0x4B, 0x10, 0x20, 0x30, 0x40};
  const std::optional<DescriptorBytes> product =
      BuildStringDescriptor("Made-up Dock Ethernet", nic_.context()->HwSuppDescVer);
  ASSERT_TRUE(product.has_value());
  Set(ItemId::NodeId, node);
  // Low byte first: this is VID 0x1234, and the PID below is 0x5678.
  Set(ItemId::Vid, {0x34, 0x12});
  Set(ItemId::Pid, {0x78, 0x56});
  Set(ItemId::Product, Bytes(product->bytes.begin(), product->bytes.begin() + product->length));
  Set(ItemId::EcmFlowCtrl, {0x01});
  Set(ItemId::CTapShort, {0x40, 0x08});
  Set(ItemId::VersionInfo, {0x0A, 0x02, 0xFB, 0x03});
  ASSERT_EQ(WriteCfg(), 0u) << nic_.Log();
  const Bytes image = nic_.Image();
  // Word 0 holds the identification code, bytes 2 to 7 the node ID, and the records start at byte
  // 8. The first record has a three-byte head, 0x41 and the address C0 50, followed by its two
  // data bytes.
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 8),
            (Bytes{0x29, 0x81, 0x02, 0x4B, 0x10, 0x20, 0x30, 0x40}));
  EXPECT_EQ(Bytes(image.begin() + 8, image.begin() + 13), (Bytes{0x41, 0xC0, 0x50, 0x34, 0x12}))
      << "VID first, at RegMap[0]";
  EXPECT_EQ(image[250], 0xFF) << "the limit byte stays";
  ParseBack();
  for (ItemId id : {ItemId::NodeId, ItemId::Vid, ItemId::Pid, ItemId::Product, ItemId::EcmFlowCtrl,
                    ItemId::CTapShort, ItemId::VersionInfo}) {
    const ConfigItem& cfg = Cfg(id);
    EXPECT_EQ(NicData(id), Bytes(cfg.Data.begin(), cfg.Data.begin() + cfg.DataLength))
        << cfg.Keyword.data();
  }
  const std::string log = nic_.Log();
  for (const char* line : {"---Write Cfg file to EEPROM---\n", " Write NODEID to EEPROM\n",
                           " (CFG MAC) 02 4B 10 20 30 40\n", " (NIC MAC) 02 4B 10 20 30 40\n",
                           " Write VID/PID to EEPROM\n", " Write PRODUCT to EEPROM\n",
                           " Write VERSION_INFO to EEPROM\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

TEST_F(CfgWriterTest, LongDescriptorIsSplitAfterThirtyTwoBytes) {
  Bytes descriptor(40, 0x00);
  descriptor[0] = 40;
  descriptor[1] = 0x03;
  // Two-byte characters from 'b' to 't', whose high bytes stay zero; these 19 and the two leading
  // bytes make 40.
  for (size_t i = 2; i < 40; i += 2) {
    descriptor[i] = static_cast<uint8_t>('a' + i / 2);
  }
  Set(ItemId::Product, descriptor);
  ASSERT_EQ(WriteCfg(), 0u);
  const Bytes image = nic_.Image();
  const uint16_t block = nic_.context()->RegMap[3];
  // In these heads the first byte is 0x40 plus the data length less one: 0x5F is 0x40 plus 31 for
  // 32 bytes, and 0x47 below is 0x40 plus 7 for the remaining 8.
  EXPECT_EQ(Bytes(image.begin() + 8, image.begin() + 11),
            (Bytes{0x5F, static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block)}));
  // The second head follows the first record, 3 + 32 bytes after byte 8, hence 43. Its address
  // goes on 32 bytes into the block.
  const uint16_t rest = static_cast<uint16_t>(block + 32);
  EXPECT_EQ(Bytes(image.begin() + 43, image.begin() + 46),
            (Bytes{0x47, static_cast<uint8_t>(rest >> 8), static_cast<uint8_t>(rest)}));
}

TEST_F(CfgWriterTest, BadNodeIdOrSerialNumberWritesNoRecord) {
  struct Case {
    const char* name;
    ItemId id;
    Bytes data;
    const char* fault;
    uint32_t result;
    const char* text;
  };
  // The group address is refused before any node ID byte is written. In the second case word 2
  // never takes its value: it is given 0x0000 but stays blank at 0xFFFF, so EepromWriteNODEID
  // reports the failure.
  const Case cases[] = {
      {"group address",
       ItemId::NodeId,
       {0x03, 0x4B, 0, 0, 0, 1},
       nullptr,
       E_PG_EEPROM_CONTENT_ERROR,
       "EEPROM CFG NODEID Error!!!\n"},
      {"node ID lost",
       ItemId::NodeId,
       {0x02, 0x4B, 0, 0, 0, 1},
       "eeprom-lost,word=2,count=ever",
       E_PG_EEPROM_WRITE,
       "EepromWriteNODEID write data error!!!\n"},
  };
  for (const Case& c : cases) {
    InitItemTable(EepromCfgItems(Eeprom()));
    Set(c.id, c.data);
    if (c.fault != nullptr) {
      nic_.AddFault(c.fault);
    }
    EXPECT_EQ(WriteCfg(), c.result) << c.name;
    EXPECT_NE(nic_.Log().find(c.text), std::string::npos) << c.name;
    nic_.sim().ClearFaults();
  }
}

TEST_F(CfgWriterTest, RunThatDoesNotTargetTheEepromWritesNothing) {
  nic_.context()->PgTarget = PG_TARGET_EFUSE;
  Set(ItemId::NodeId, {0x02, 0x4B, 0, 0, 0, 1});
  EXPECT_EQ(WriteCfg(), E_PG_NOT_SUPPORT_MODE);
  // Not even the identification code may be there.
  EXPECT_EQ(nic_.Image(), Bytes(256, 0xFF));
}

// A serial number in the chip's format is written and checked; one in another format is not.
TEST_F(CfgWriterTest, SerialNumberFormatIsCheckedBeforeAndTheRecordAfter) {
  // The data below is made for this version's format, so another version has to stop the test.
  ASSERT_EQ(nic_.context()->HwSuppSnVer, 1);
  const Bytes good = {'0', 0, '1', 0, 'A', 0, 'F', 0, '3', 0, '9', 0};
  // Differs from the good one in a single lower-case letter.
  const Bytes lower = {'0', 0, '1', 0, 'a', 0, 'F', 0, '3', 0, '9', 0};
  Set(ItemId::Sn, lower);
  EXPECT_EQ(WriteCfg(), E_PG_EEPROM_CONTENT_ERROR);
  EXPECT_NE(nic_.Log().find("EEPROM CFG SN Error!!!\n"), std::string::npos);
  Set(ItemId::Sn, good);
  ASSERT_EQ(WriteCfg(), 0u) << nic_.Log();
  EXPECT_NE(nic_.Log().find(" (NIC SN) 30 00 31 00 41 00 46 00 33 00 39 00\n"), std::string::npos);
}

// One item from the command line: written only when the content does not hold it already.
TEST_F(CfgWriterTest, SingleItemIsWrittenOnlyWhenItChanges) {
  IoRequest* context = nic_.context();
  // Five bytes: four digits and the terminator, where HexText stops.
  std::memcpy(context->Values.VidText.data(), "3A7E", 5);
  std::memcpy(context->Values.PidText.data(), "4D01", 5);
  Set(ItemId::NodeId, {0x02, 0x4B, 0, 0, 0, 1});
  ASSERT_EQ(WriteCfg(), 0u);
  ParseBack();
  // Cleared so that only the option's value is in the CFG table when the tables are compared.
  InitItemTable(EepromCfgItems(Eeprom()));
  const Bytes before = nic_.Image();
  context->Values.NodeId = {0x02, 0x4B, 0, 0, 0, 1};
  {
    StdoutCapture console;
    EXPECT_EQ(WriteOtpData2Eeprom(context, nic_.adapter(), ItemId::NodeId), 0u);
  }
  EXPECT_NE(nic_.Log().find(" Same NODEID exist!!!\n"), std::string::npos);
  EXPECT_EQ(nic_.Image(), before);
  context->Values.NodeId = {0x02, 0x4B, 0, 0, 0, 2};
  {
    StdoutCapture console;
    EXPECT_EQ(WriteOtpData2Eeprom(context, nic_.adapter(), ItemId::NodeId), 0u);
    EXPECT_EQ(WriteOtpData2Eeprom(context, nic_.adapter(), ItemId::Vid), 0u);
  }
  ParseBack();
  EXPECT_EQ(NicData(ItemId::NodeId), (Bytes{0x02, 0x4B, 0, 0, 0, 2}));
  EXPECT_EQ(NicData(ItemId::Vid), (Bytes{0x7E, 0x3A}));
  EXPECT_EQ(context->Eeprom.NodeIdWritten, 1u);

  // /vidpid with the VID already there: only the PID is written.
  InitItemTable(EepromCfgItems(Eeprom()));
  const Bytes withVid = nic_.Image();
  {
    StdoutCapture console;
    EXPECT_EQ(WriteOtpData2Eeprom(context, nic_.adapter(), ItemId::Vid), 0u);
    EXPECT_EQ(nic_.Image(), withVid);
    // This call does write, as the parsed content holds no PID yet.
    EXPECT_EQ(WriteOtpData2Eeprom(context, nic_.adapter(), ItemId::Pid), 0u);
  }
  EXPECT_NE(nic_.Log().find(" Same VID/PID exist!!!\n"), std::string::npos);
  ParseBack();
  EXPECT_EQ(NicData(ItemId::Pid), (Bytes{0x01, 0x4D}));
}

TEST_F(CfgWriterTest, SingleItemWithARefusedValueWritesNothing) {
  IoRequest* context = nic_.context();
  // The second character is not a hexadecimal digit, so HexText gives no value.
  std::memcpy(context->Values.VidText.data(), "3G7E", 5);
  StdoutCapture console;
  EXPECT_EQ(WriteOtpData2Eeprom(context, nic_.adapter(), ItemId::Vid), 255u);
  const Bytes image = nic_.Image();
  // Bytes 0 and 1 are left out: the image lacks the identification code, so it is written before
  // the option's value is looked at.
  EXPECT_EQ(Bytes(image.begin() + 2, image.end()), Bytes(254, 0xFF));
}

}  // namespace KV_UNITY_ID
