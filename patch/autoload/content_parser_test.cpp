/*
 * Runs hand-built EEPROM images through SetEepromTableFromNic and checks the items, result codes,
 * console text and byte writes that come out. A test calls UseEepromChip to lay down the
 * container, puts records behind it and calls Parse, which copies the image into the context and
 * records what the repair writes. Single records are covered by a table of cases; separate tests
 * cover repair, the content limit, link capability, versions and serial numbers.
 */
#include "patch/autoload/content_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "patch/autoload/record_layout.h"
#include "patch/autoload/version_record.h"
#include "patch/base/result_codes.h"
#include "tests/support/cfg_test_support.h"
#include "tests/support/content_test_support.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kSize = 128;  // a 93C46
// The container fills bytes 0 to 7, so the first record put by a test lies at 8.
constexpr uint32_t kSkip = 8;

// An EEPROM image of the chip in front of the parser, with its container.
class ContentParserTest : public CfgReaderTest {
 protected:
  // Bytes 2 to 7 of the container are the node ID the tests expect. Putting all eight leaves
  // image_ positioned for the first record. A test may call this again to start over with a new
  // image, but okWrites_ keeps its value.
  void UseEepromChip(const CfgChip& chip) {
    UseChip(chip);
    EepromTable& eeprom = Context().Eeprom;
    eeprom.EepromSize = kSize;
    // Leaves the last six bytes out of the content: records may occupy 8 to 121.
    eeprom.EepromLimit = kSize - 6;
    image_ = ContentImage(kSize, kSkip);
    image_.MoveTo(0);
    image_.Put({0x29, 0x81, 0x02, 0xC5, 0xA1, 0x68, 0x00, 0x01});
    writes_.clear();
  }

  // Copies image_ afresh, so the repairs of an earlier call are gone and a test may put more
  // records between calls. The list of writes is not cleared here and grows from call to call.
  uint32_t Parse() {
    std::copy(image_.Bytes().begin(), image_.Bytes().end(), Context().Eeprom.EepromImage.begin());
    StdoutCapture capture;
    const uint32_t result =
        SetEepromTableFromNic(&Context(), adapter_, [this](uint16_t offset, uint8_t value) {
          // The entry is added before the check, so a refused write is listed too: with okWrites_
          // at 2 the third write fails and writes_ holds three entries.
          writes_.push_back({offset, value});
          return writes_.size() > okWrites_ ? uint32_t{E_PG_EEPROM_WRITE} : 0u;
        });
    console_ = capture.Text();
    return result;
  }

  // Gives no bytes for an absent item, so comparing with an empty value checks that nothing set
  // it.
  Bytes NicData(ItemId id) {
    const ConfigItem& item = NicItem(id);
    if (item.Valid == 0) {
      return {};
    }
    return {item.Data.begin(), item.Data.begin() + item.DataLength};
  }

  ContentImage image_{kSize, kSkip};
  struct Written {
    uint16_t offset;
    uint8_t value;
    bool operator==(const Written&) const = default;
  };
  std::vector<Written> writes_;
  size_t okWrites_ = SIZE_MAX;  // the writes that succeed before the first failing one
};

// The node ID comes from the container without any record; every other item must stay absent,
// which also shows that nothing is derived from missing values.
TEST_F(ContentParserTest, HeaderOnlyGivesTheNodeIdAlone) {
  UseEepromChip(k3330vB);
  ASSERT_EQ(Parse(), 0u) << Console();
  for (const ItemRow& row : EepromItemRows()) {
    EXPECT_EQ(NicItem(row.id).Valid, row.id == ItemId::NodeId ? 1u : 0u) << row.keyword;
  }
  EXPECT_EQ(NicData(ItemId::NodeId), (Bytes{0x02, 0xC5, 0xA1, 0x68, 0x00, 0x01}));
}

// One record after the container and the item it becomes.
struct RecordCase {
  const char* name;
  CfgChip chip;
  Bytes record;
  ItemId item;
  Bytes expected;  // empty: accepted without setting the item
};

// GoogleTest finds this by its name and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const RecordCase& c, std::ostream* out) {
  *out << c.name;
}

class ContentRecordTest : public ContentParserTest,
                          public ::testing::WithParamInterface<RecordCase> {};

// Parsing must succeed even where no item is expected, which tells an accepted record from an
// unknown one.
TEST_P(ContentRecordTest, RecordBecomesItsItem) {
  const RecordCase& c = GetParam();
  UseEepromChip(c.chip);
  image_.Put(std::span<const uint8_t>(c.record));
  ASSERT_EQ(Parse(), 0u) << Console();
  EXPECT_EQ(NicData(c.item), c.expected);
}

// In the cases whose head is 0x2x or 0x4x, the low digit is the data length less one and the
// address follows low byte first: 0x21 0xC0 0x02 puts two bytes at 0xC002. That is offset 2 of the
// node ID, so only its third and fourth bytes change. UsbPidHighByte sets just the second byte of
// its item; the length grows to two and the first reads 0x00.
INSTANTIATE_TEST_SUITE_P(
    Records, ContentRecordTest,
    ::testing::Values(
        RecordCase{"NodeIdPiece",
                   k3330vB,
                   {0x21, 0xC0, 0x02, 0xAA, 0xBB},
                   ItemId::NodeId,
                   {0x02, 0xC5, 0xAA, 0xBB, 0x00, 0x01}},
        // Bytes past 0xC005 are no part of the node ID, which stays six bytes long.
        RecordCase{"NodeIdPieceCappedAtSixBytes",
                   k3330vB,
                   {0x25, 0xC0, 0x03, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
                   ItemId::NodeId,
                   {0x02, 0xC5, 0xA1, 0xAA, 0xBB, 0xCC}},
        RecordCase{"SwFeature", k3330vB, {0x40, 0xCF, 0xDB, 0x05}, ItemId::SwFeature, {0x05}},
        RecordCase{"DockingFromSwFeatureGigabit",
                   k3330vB,
                   {0x40, 0xCF, 0xDB, 0x04},
                   ItemId::Docking,
                   {0x01}},
        RecordCase{"DockingFromSwFeatureFastEthernet",
                   k3320B,
                   {0x40, 0xC2, 0xE5, 0x01},
                   ItemId::Docking,
                   {0x01}},
        RecordCase{"LpmEnOnGigabit", k3330vB, {0x40, 0xC0, 0x4A, 0x10}, ItemId::LpmEn, {0x01}},
        // Read back on every family, as the CFG writers write them on every family.
        RecordCase{"LpmBeslOnGigabit", k3330vB, {0x40, 0xD4, 0x20, 0xF0}, ItemId::LpmBeslEn, {1}},
        RecordCase{
            "LpmBeslOffFastEthernet", k3320B, {0x40, 0xD4, 0x20, 0xD0}, ItemId::LpmBeslEn, {0}},
        RecordCase{"BosSuperSpeedOnGigabit",
                   k3330vB,
                   {0x40, 0xC0, 0xB8, 0x02},
                   ItemId::BosDescSuperspeed,
                   {1}},
        RecordCase{"BosSuperSpeedOffGigabit",
                   k3330vB,
                   {0x40, 0xC0, 0xB8, 0x01},
                   ItemId::BosDescSuperspeed,
                   {0}},
        RecordCase{"UsbVid", k3330vB, {0x41, 0xC0, 0x50, 0x7E, 0x3A}, ItemId::Vid, {0x7E, 0x3A}},
        RecordCase{"UsbPidHighByte", k3330vB, {0x40, 0xC0, 0x53, 0x12}, ItemId::Pid, {0x00, 0x12}},
        RecordCase{"Manufacturer",
                   k3330vB,
                   {0x43, 0xC0, 0xDC, 0x0A, 0x03, 'A', 0x00},
                   ItemId::Manufacture,
                   {0x0A, 0x03, 'A', 0x00}},
        RecordCase{
            "CTapShort", k3330vB, {0x80, 0xA4, 0x32, 0x08, 0x40}, ItemId::CTapShort, {0x40, 0x08}},
        RecordCase{"LinkOk", k3330vB, {0x20, 0xE8, 0x5B, 0x02}, ItemId::LinkOk, {0x01}},
        RecordCase{"GpioPatch",
                   k3330vB,
                   {0x27, 0xEA, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0x84, 0x00},
                   ItemId::GpioPatch,
                   {0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0x84, 0x00}},
        RecordCase{
            "AppleLightningOff", k3330vC, {0x40, 0xCF, 0xDE, 0x64}, ItemId::AppleLightning, {0x00}},
        RecordCase{
            "AcceptedGphy", k3330vB, {0x80, 0xBC, 0x06, 0x00, 0x01}, ItemId::GphyFlowCtrl, {}},
        RecordCase{"AcceptedAnyLengthUsb", k3330vB, {0x42, 0xC0, 0xB6, 1, 2, 3}, ItemId::Vid, {}},
        // A later record for the same item decides.
        RecordCase{"LaterRecordWins",
                   k3330vB,
                   {0x40, 0xD8, 0x42, 0x20, 0x00, 0x00, 0x40, 0xD8, 0x42, 0x00},
                   ItemId::MdiSwap,
                   {0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

// The record at 0xEA08 has the same head and address as in the GpioPatch case, so it is the chip
// that decides which item it becomes. Here all eight bytes go to both VID and PID.
TEST_F(ContentParserTest, MailboxRecordsAreIdentityOnlyOnMailboxChips) {
  const CfgChip k3320BPU{FAMILY_3320, 3, 6};
  UseEepromChip(k3320BPU);
  image_.Put({0x27, 0xEA, 0x08, 0x7E, 0x3A, 0x20, 0x33, 0x50, 0xC0, 0x8F, 0x00});
  image_.Put({0x40, 0xC0, 0x4A, 0x10});  // accepted without LPM_EN on this chip
  ASSERT_EQ(Parse(), 0u) << Console();
  const Bytes mailbox{0x7E, 0x3A, 0x20, 0x33, 0x50, 0xC0, 0x8F, 0x00};
  EXPECT_EQ(NicData(ItemId::Vid), mailbox);
  EXPECT_EQ(NicData(ItemId::Pid), mailbox);
  EXPECT_EQ(NicData(ItemId::LpmEn), Bytes{});
}

// The same image is parsed twice, first without and then with repair. The record before the
// unknown one takes 8 to 11, which puts the unknown one at 0x000C.
TEST_F(ContentParserTest, UnknownRecordIsRefusedOrVoidedKeepingWhatFollows) {
  UseEepromChip(k3330vB);
  image_.Put({0x40, 0xD8, 0x42, 0x20});
  const auto bad = static_cast<uint16_t>(image_.Put(EncodeUphy20Record(0x03, 0x55)));
  image_.Put({0x40, 0xD8, 0x41, 0x11});
  EXPECT_EQ(Parse(), uint32_t{E_PG_EEPROM_CONFIG});
  EXPECT_NE(Console().find("The content of Eeprom is not recongized!!!"), std::string::npos);
  EXPECT_NE(Console().find("EEPROM(000C) = 0xA3"), std::string::npos) << Console();
  // A refusal must leave the medium untouched.
  EXPECT_TRUE(writes_.empty());

  // The second call starts from the unrepaired image again, so the writes checked below all belong
  // to this repair.
  Context().Flags.Recovery = 1;
  ASSERT_EQ(Parse(), 0u) << Console();
  // The head ends the content until the fillers are in; then it becomes a filler too.
  EXPECT_EQ(writes_, (std::vector<Written>{
                         {bad, 0xFF}, {static_cast<uint16_t>(bad + 1), 0x00}, {bad, 0x00}}));
  EXPECT_EQ(Context().Eeprom.EepromImage[bad], 0x00);
  EXPECT_EQ(Context().Eeprom.EepromImage[bad + 1], 0x00);
  EXPECT_NE(Console().find("Recover 0x000C to 0x00 Successfully"), std::string::npos);
  EXPECT_NE(Context().Eeprom.EepromIoErr & 0x02, 0u);
  EXPECT_EQ(NicData(ItemId::TxPolSwap), Bytes{0x11});  // the walk went on behind it
}

// Whichever write fails, the content read again never holds a live piece of the record: the
// record stays whole, or the content ends at its head.
TEST_F(ContentParserTest, RepairFailingHalfWayNeverLeavesATornRecord) {
  UseEepromChip(k3330vB);
  const Bytes unknownUsb{0x42, 0xD8, 0x70, 0x11, 0x22, 0x33};  // no item, not accepted
  const auto bad = image_.Put(std::span<const uint8_t>(unknownUsb));
  Context().Flags.Recovery = 1;
  // Six bytes take seven writes, the end marker and six fillers, so 0 to 6 successes cover a
  // failure at each of them.
  for (size_t ok = 0; ok < unknownUsb.size() + 1; ++ok) {
    SCOPED_TRACE(ok);
    okWrites_ = ok;
    EXPECT_EQ(Parse(), uint32_t{E_PG_EEPROM_ERASE_FAIL});
    EXPECT_NE(Console().find("Recover Fail !!!"), std::string::npos);
    // Rebuilds what the medium would hold by replaying only the writes that succeeded; the refused
    // one at index ok is left out.
    Bytes content = image_.Bytes();
    for (size_t i = 0; i < ok; ++i) {
      content[writes_[i].offset] = writes_[i].value;
    }
    // With no success the record is still whole. From the first success on the head is 0xFF, and
    // it stays so up to six successes, because the write that would turn it into a filler is the
    // last.
    const bool whole = std::equal(unknownUsb.begin(), unknownUsb.end(), content.begin() + bad);
    EXPECT_TRUE(whole || content[bad] == 0xFF) << "head " << int{content[bad]};
    // Parse only appends, so without this the next round would count old writes against okWrites_
    // and fail too early.
    writes_.clear();
  }
}

TEST_F(ContentParserTest, RecordCutOffByTheLimitIsNotUnderstood) {
  UseEepromChip(k3330vB);
  // 112 fillers take the positions 8 to 119, so the two bytes below land at 120 and 121, the last
  // ones before the limit of 122.
  image_.Fill(0x00, kSize - 6 - 2 - kSkip);
  image_.Put({0x41, 0xC0});  // a USB record whose head runs over the limit byte
  EXPECT_EQ(Parse(), uint32_t{E_PG_EEPROM_CONFIG});
}

// Flow values are words whose low byte comes first in the item, so 0x0DE1 is read as E1 0D. The
// first case pairs GBCR 0x0200 with a flow value that would be an error beside GBCR 0, to show
// that it is not looked at.
TEST_F(ContentParserTest, LinkCapabilityFromThePhyValues) {
  struct Case {
    const char* name;
    CfgChip chip;
    std::optional<uint16_t> gbcr;
    std::optional<uint16_t> flow;
    uint32_t result;
    Bytes linkCapa;
  };
  const Case cases[] = {
      {"GigabitWhateverFlow", k3330vB, 0x0200, 0x1234, 0, {6}},
      {"HundredWithPause", k3330vB, 0x0000, 0x0DE1, 0, {4}},
      {"TenOnly", k3330vB, 0x0000, 0x0061, 0, {2}},
      {"BadFlowWithGbcr", k3330vB, 0x0000, 0x0123, kLinkCapabilityParseError, {}},
      {"BadGbcr", k3330vB, 0x0100, std::nullopt, kLinkCapabilityParseError, {}},
      {"FlowAloneOnGigabit", k3330vB, std::nullopt, 0x01E1, 0, {}},
      {"FlowAloneOnFastEthernet", k3320B, std::nullopt, 0x01E1, 0, {4}},
  };
  // Each round builds a new image, so an absent optional means that no record for that register is
  // in the content.
  for (const Case& c : cases) {
    UseEepromChip(c.chip);
    if (c.gbcr) {
      image_.Put(EncodeGphyRecord(0xA412, *c.gbcr));
    }
    if (c.flow) {
      image_.Put(EncodeGphyRecord(0xA408, *c.flow));
    }
    EXPECT_EQ(Parse(), c.result) << c.name << Console();
    // After an error LINK_CAPA is not compared; the result code is the whole expectation.
    if (c.result == 0) {
      EXPECT_EQ(NicData(ItemId::LinkCapa), c.linkCapa) << c.name;
    }
  }
}

TEST_F(ContentParserTest, NewerConfigurationVersionRefusedUnlessNchkver) {
  UseEepromChip(k3330vB);
  // The first two bytes are minor and major, the last two the configuration version, low byte
  // first: 0x03FC is 1020 and the version reads 2.10.
  const uint8_t newer[] = {0x0A, 0x02, 0xFC, 0x03};  // 1020
  image_.Put(EncodePlaRecord(0xE818, newer));
  EXPECT_EQ(Parse(), uint32_t{E_PG_EEPROM_VERSION_NEWER});
  EXPECT_NE(Console().find("Please update PG tool !!!"), std::string::npos);
  // The version is kept although the parse was refused.
  EXPECT_EQ(Context().Eeprom.NicCfgVersion, 1020);
  Context().Flags.NoCheckVersion = 1;
  EXPECT_EQ(Parse(), 0u);

  UseEepromChip(k3330vB);
  // 0x03FB is 1019, one below the refused value, so only the PG version 2.11 is left to complain
  // about.
  const uint8_t newerTool[] = {0x0B, 0x02, 0xFB, 0x03};  // 2.11, a warning only
  image_.Put(EncodePlaRecord(0xE818, newerTool));
  EXPECT_EQ(Parse(), 0u);
  EXPECT_NE(Console().find("Prefer to update PG tool !!!"), std::string::npos);
  EXPECT_EQ(NicData(ItemId::VersionInfo), (Bytes{0x0B, 0x02, 0xFB, 0x03}));
}

// Six of the twelve bytes parse without an error but leave no serial number.
TEST_F(ContentParserTest, FormatThreeSerialNumberNeedsAllTwelveBytes) {
  UseEepromChip(k3330BvA);
  const uint8_t first[] = {0xFF, 0x14, 0x03, '4', '0', '1'};
  const uint8_t rest[] = {'1', '2', '3', '4', '5', '6'};
  image_.Put(EncodeUsbRecord(0xC4B8, first));
  ASSERT_EQ(Parse(), 0u) << Console();
  EXPECT_EQ(NicData(ItemId::Sn), Bytes{});
  // Starts right behind the first six bytes and is added to the same image; the second parse reads
  // both records and joins them into one item.
  image_.Put(EncodeUsbRecord(0xC4B8 + 6, rest));
  ASSERT_EQ(Parse(), 0u) << Console();
  EXPECT_EQ(NicData(ItemId::Sn).size(), 12u);
}

TEST(AcceptedRecordTables, TableSelfCheck) {
  for (const AcceptedAddresses& table : AcceptedRecordTables()) {
    // A set drops repeats, so a smaller size than the table's shows an address listed twice. Each
    // table is checked by itself; the same address in two tables passes.
    const std::set<uint16_t> unique(table.addresses.begin(), table.addresses.end());
    EXPECT_EQ(unique.size(), table.addresses.size()) << "duplicate address";
    EXPECT_TRUE(IsAccessRecord(table.kind));
  }
}

}  // namespace KV_UNITY_ID
