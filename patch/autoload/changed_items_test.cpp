/*
 * Runs CountChangedItems on small hand-filled tables and checks both the returned count and the
 * Changed mark of the items. The CFG table and the chip table both live in the EEPROM part of one
 * IoRequest, so every test works on context_ and needs no device. A test fills the two tables,
 * sets the flags or command that steer the comparison, calls Count(), and only then reads the
 * marks, because the marks are a result of that call.
 */
#include "patch/autoload/changed_items.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "patch/autoload/usb_mailbox.h"
#include "patch/base/command_codes.h"
#include "patch/base/eeprom_items.h"

namespace KV_UNITY_ID {

class CountChangedItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::tmpfile();
    context_ = CreateIoRequest(log_);
    context_->DbgMsgLevel = 0;
    InitItemTable(Cfg());
    InitItemTable(Nic());
  }
  void TearDown() override { std::fclose(log_); }
  ItemTable Cfg() { return EepromCfgItems(context_->Eeprom); }
  ItemTable Nic() { return EepromNicItems(context_->Eeprom); }
  // FindItem answers null for an id the table lacks, and the result is dereferenced here, so a
  // test may name only ids the EEPROM tables have.
  ConfigItem& CfgItem(ItemId id) { return *FindItem(Cfg(), id); }
  ConfigItem& NicItem(ItemId id) { return *FindItem(Nic(), id); }
  uint32_t Count() { return CountChangedItems(context_.get(), Cfg(), Nic()); }

  FILE* log_ = nullptr;
  std::unique_ptr<IoRequest> context_;
};

// Three of the four CFG items count as changed: VID differs in its last bit, LedSelCfg in length
// alone, and TxPolSwap has no counterpart on the chip. MdiSwap is equal and stays 0.
TEST_F(CountChangedItemsTest, SameDataIsUnchangedOtherDataOrLengthIsChanged) {
  KeepItemByte(CfgItem(ItemId::MdiSwap), 1);
  KeepItemByte(NicItem(ItemId::MdiSwap), 1);
  KeepItemWord(CfgItem(ItemId::Vid), 0x3A7E);
  KeepItemWord(NicItem(ItemId::Vid), 0x3A7F);
  const uint8_t two[] = {0xA9, 0x0C};
  // The first two bytes equal those of the CFG item, so only the length, 2 against 8, can make
  // this item changed.
  const uint8_t eight[] = {0xA9, 0x0C, 0, 0, 0, 0, 0, 0};
  KeepItem(CfgItem(ItemId::LedSelCfg), two);
  KeepItem(NicItem(ItemId::LedSelCfg), eight);
  KeepItemByte(CfgItem(ItemId::TxPolSwap), 0x50);  // the chip has none
  EXPECT_EQ(Count(), 3u);
  EXPECT_EQ(CfgItem(ItemId::MdiSwap).Changed, 0u);
  EXPECT_EQ(CfgItem(ItemId::Vid).Changed, 1u);
  EXPECT_EQ(CfgItem(ItemId::LedSelCfg).Changed, 1u);
  EXPECT_EQ(CfgItem(ItemId::TxPolSwap).Changed, 1u);
}

TEST_F(CountChangedItemsTest, ExistingSerialNumberIsKeptUnlessAsked) {
  struct Case {
    const char* name;
    bool chipHasSerial;
    uint32_t forceSerialWrite;
    int32_t command;
    // Serves as both the count and the serial number's mark, which works because Sn is the only
    // item a row puts in the CFG table.
    uint32_t expectedChanged;
  };
  const Case cases[] = {
      {"ChipHasOne", true, 0, CMD_WRITE, 0},
      {"ChipHasNone", false, 0, CMD_WRITE, 1},
      {"WrsnGiven", true, 1, CMD_WRITE, 1},
      {"CompareWithEeprom", true, 0, CMD_COMPARE_EFUSE_EEPROM, 1},
      {"CompareCfg", true, 0, CMD_COMPARE_CFG, 1},
  };
  for (const Case& c : cases) {
    // Both tables start afresh for each row; otherwise the chip's serial number from the first row
    // would still be there in ChipHasNone.
    InitItemTable(Cfg());
    InitItemTable(Nic());
    const uint8_t serial[] = {0xFF, 0x0E, 0x03, '1', '2', '3', '4', '5', '6'};
    // Differs from the CFG serial in the last character, so a plain comparison would give 1 in
    // each row; the 0 of ChipHasOne comes from the rule that keeps an existing number.
    const uint8_t other[] = {0xFF, 0x0E, 0x03, '1', '2', '3', '4', '5', '7'};
    KeepItem(CfgItem(ItemId::Sn), serial);
    if (c.chipHasSerial) {
      KeepItem(NicItem(ItemId::Sn), other);
    }
    context_->Flags.ForceSerialWrite = c.forceSerialWrite;
    context_->Command = c.command;
    EXPECT_EQ(Count(), c.expectedChanged) << c.name;
    EXPECT_EQ(CfgItem(ItemId::Sn).Changed, c.expectedChanged) << c.name;
  }
}

// On a mailbox chip the VID and PID are compared by value: what the chip holds is the last
// block that set each word, whichever form (VID, PID or both in one) each block had.
TEST_F(CountChangedItemsTest, MailboxIdentityComparedByTheValuesTheChipHolds) {
  struct Case {
    const char* name;
    MailboxRecord nicVid;  // the parser keeps the last block with the VID word ...
    MailboxRecord nicPid;  // ... and the last with the PID word
    MailboxRecord cfgVid;
    // Empty when cfgVid already carries both words; the CFG table then has no PID item, and a
    // difference in either word counts as one changed item.
    std::optional<MailboxRecord> cfgPid;
    uint32_t changed;
  };
  const uint16_t vid = 0x3A7E;
  const uint16_t pid = 0x1234;
  // The PID that must not win. In the row "PID replaced later" the chip's VID item still carries
  // 0x5678 in its PID half, but the later block set 0x1234, so the merged request for 0x1234
  // counts as unchanged although the bytes differ.
  const uint16_t other = 0x5678;
  const Case cases[] = {
      {"separate blocks held, same separate asked", MailboxVid(vid), MailboxPid(pid),
       MailboxVid(vid), MailboxPid(pid), 0},
      {"separate blocks held, merged asked", MailboxVid(vid), MailboxPid(pid),
       MailboxVidPid(vid, pid), std::nullopt, 0},
      {"merged held, separate asked", MailboxVidPid(vid, pid), MailboxVidPid(vid, pid),
       MailboxVid(vid), MailboxPid(pid), 0},
      {"merged held, PID replaced later", MailboxVidPid(vid, other), MailboxPid(pid),
       MailboxVidPid(vid, pid), std::nullopt, 0},
      {"merged held, PID differs", MailboxVidPid(vid, other), MailboxVidPid(vid, other),
       MailboxVidPid(vid, pid), std::nullopt, 1},
      {"separate held, PID differs", MailboxVid(vid), MailboxPid(other), MailboxVid(vid),
       MailboxPid(pid), 1},
  };
  // With this flag the VID and PID items hold whole mailbox records instead of plain two-byte
  // words, so the comparison has to take the values out of them.
  context_->UsbIdViaMailbox = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitItemTable(Cfg());
    InitItemTable(Nic());
    KeepItem(NicItem(ItemId::Vid), c.nicVid);
    KeepItem(NicItem(ItemId::Pid), c.nicPid);
    KeepItem(CfgItem(ItemId::Vid), c.cfgVid);
    if (c.cfgPid) {
      KeepItem(CfgItem(ItemId::Pid), *c.cfgPid);
    }
    EXPECT_EQ(Count(), c.changed);
  }
}

}  // namespace KV_UNITY_ID
