#include "patch/eeprom/eeprom_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/base/config_item.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/result_codes.h"
#include "patch/flows/eeprom_commands.h"
#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

// An adapter whose content parse left `items` in the NIC table; `Run` shows it.
class ShownContent {
 public:
  explicit ShownContent(const char* chip) : nic_(std::string("chip=") + chip + ",eeprom=93c56") {
    nic_.context()->DbgMsgLevel |= DBG_INFO;
    InitItemTable(EepromNicItems(nic_.context()->Eeprom));
  }
  void Hold(ItemId id, const Bytes& data) {
    KeepItem(*FindItem(EepromNicItems(nic_.context()->Eeprom), id), data);
  }
  // Runs `command` (CMD_READ's display, or a view command) and keeps what it printed.
  uint32_t Show() {
    StdoutCapture console;
    const uint32_t result = ShowEepromItems(nic_.context(), nic_.adapter());
    text_ = console.Text();
    return result;
  }
  uint32_t Run(uint32_t command) {
    nic_.context()->Command = command;
    uint32_t endBefore = 0;
    StdoutCapture console;
    const uint32_t result = RunEepromCommand(nic_.context(), nic_.adapter(), endBefore);
    text_ = console.Text();
    return result;
  }
  bool Printed(const std::string& line) const { return text_.find(line) != std::string::npos; }
  const std::string& Text() const { return text_; }

 private:
  EepromNic nic_;
  std::string text_;
};

struct SerialCase {
  const char* name;
  const char* chip;
  Bytes sn;
  bool good;
};

void PrintTo(const SerialCase& c, std::ostream* out) {
  *out << c.name;
}

class SerialNumberShown : public ::testing::TestWithParam<SerialCase> {};

// The SN line takes the data check the writer takes: the header bytes, the length and format
// 1's zero bytes, not only the six characters.
TEST_P(SerialNumberShown, FailsTheDataCheckAsTheWriterDoes) {
  const SerialCase& c = GetParam();
  ShownContent content(c.chip);
  content.Hold(ItemId::Sn, c.sn);
  const uint32_t result = content.Show();
  EXPECT_EQ(result, c.good ? 0u : uint32_t{E_PG_EEPROM_CONTENT_ERROR}) << content.Text();
  EXPECT_EQ(content.Printed("EEPROM SN Error!!!\n"), !c.good) << content.Text();
  EXPECT_EQ(content.Printed("SN = 12 3A BC\n"), c.good) << content.Text();
}

// Format 1 on the KVL3330AM, 2 on the KVL3330vC, 3 on the KVL3330BvA.
INSTANTIATE_TEST_SUITE_P(
    Formats, SerialNumberShown,
    ::testing::Values(
        SerialCase{"Format1", "KVL3330AM", {'1', 0, '2', 0, '3', 0, 'A', 0, 'B', 0, 'C', 0}, true},
        SerialCase{"Format1OddByteNotZero",
                   "KVL3330AM",
                   {'1', 0, '2', 0, '3', 0x01, 'A', 0, 'B', 0, 'C', 0},
                   false},
        SerialCase{
            "Format1Short", "KVL3330AM", {'1', 0, '2', 0, '3', 0, 'A', 0, 'B', 0, 'C'}, false},
        SerialCase{"Format2", "KVL3330vC", {0xFF, 0x0E, 0x03, '1', '2', '3', 'A', 'B', 'C'}, true},
        SerialCase{"Format2LengthByte",
                   "KVL3330vC",
                   {0xFF, 0x14, 0x03, '1', '2', '3', 'A', 'B', 'C'},
                   false},
        SerialCase{"Format2DescriptorType",
                   "KVL3330vC",
                   {0xFF, 0x0E, 0x04, '1', '2', '3', 'A', 'B', 'C'},
                   false},
        SerialCase{"Format2LowerCase",
                   "KVL3330vC",
                   {0xFF, 0x0E, 0x03, '1', '2', '3', 'a', 'b', 'c'},
                   false},
        SerialCase{"Format3",
                   "KVL3330BvA",
                   {0xFF, 0x14, 0x03, '4', '0', '1', '1', '2', '3', 'A', 'B', 'C'},
                   true},
        SerialCase{"Format3Prefix",
                   "KVL3330BvA",
                   {0xFF, 0x14, 0x03, 'x', '0', '1', '1', '2', '3', 'A', 'B', 'C'},
                   false},
        SerialCase{"Format3FirstByte",
                   "KVL3330BvA",
                   {0x00, 0x14, 0x03, '4', '0', '1', '1', '2', '3', 'A', 'B', 'C'},
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// /vMAC and /r show the same identity: on a mailbox chip the PID lies in data bytes 2-3 of the
// record, the VID in bytes 0-1.
TEST(UsbIdentityShown, ViewMacShowsWhatTheItemDisplayShows) {
  ShownContent content("KVL3320BPU");
  const Bytes mailbox{0x7E, 0x3A, 0x20, 0x33, 0x50, 0xC0, 0x8F, 0x00};
  content.Hold(ItemId::Vid, mailbox);
  content.Hold(ItemId::Pid, mailbox);
  ASSERT_EQ(content.Show(), 0u);
  EXPECT_TRUE(content.Printed("VID = 3A 7E\n")) << content.Text();
  EXPECT_TRUE(content.Printed("PID = 33 20\n")) << content.Text();
  ASSERT_EQ(content.Run(CMD_VIEW_MAC), 0u);
  EXPECT_TRUE(content.Printed("VID: 3A 7E\n")) << content.Text();
  EXPECT_TRUE(content.Printed("PID: 33 20\n")) << content.Text();
}

TEST(UsbIdentityShown, ViewMacOnARegisterChipReadsBytesZeroAndOne) {
  ShownContent content("KVL3330vC");
  content.Hold(ItemId::Vid, {0x7E, 0x3A});
  content.Hold(ItemId::Pid, {0x31, 0x33});
  ASSERT_EQ(content.Run(CMD_VIEW_MAC), 0u);
  EXPECT_TRUE(content.Printed("VID: 3A 7E\n")) << content.Text();
  EXPECT_TRUE(content.Printed("PID: 33 31\n")) << content.Text();
}

struct CountCase {
  const char* name;
  uint8_t last;        // the last byte of the part
  uint8_t beforeLast;  // the byte before it
  int count;           // -1: more than 16
};

class WriteCount : public ::testing::TestWithParam<CountCase> {};

// The counter clears the lowest set bit of the last byte per write, then of the byte before.
TEST_P(WriteCount, IsTheLowestSetBitOfTheFirstNonZeroByte) {
  const CountCase& c = GetParam();
  EXPECT_EQ(EepromWriteCount(c.last, c.beforeLast), c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Counter, WriteCount,
    ::testing::Values(CountCase{"Blank", 0xFF, 0xFF, 0},
                      CountCase{"BeforeLastHalfUsedIsNotCounted", 0xFF, 0xFE, 0},
                      CountCase{"OneWrite", 0xFE, 0xFF, 1}, CountCase{"SevenWrites", 0x80, 0xFF, 7},
                      CountCase{"LastUsedUp", 0x00, 0xFF, 8},
                      CountCase{"TenWrites", 0x00, 0xFC, 10},
                      CountCase{"BothUsedUp", 0x00, 0x00, -1}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// The status byte keeps each flag active-low; the line names the cleared ones in bit order.
TEST(EepromErrorStatus, NamesEveryClearedFlag) {
  struct Case {
    uint8_t status;
    const char* line;
  };
  const Case cases[] = {
      {0xFF, "Error Status = \nNormal \n"},
      {0xFD, "Error Status = \nEEPROM_IO_ERR_RECOVERY \n"},
      {0xF6, "Error Status = \nEEPROM_IO_ERR_PRE_READ EEPROM_IO_ERR_ERASED \n"},
      {0xF0,
       "Error Status = \nEEPROM_IO_ERR_PRE_READ EEPROM_IO_ERR_RECOVERY "
       "EEPROM_IO_ERR_RECOVERY_COUNT_EXCEED EEPROM_IO_ERR_ERASED \n"},
      {0x0F, "Error Status = \n\n"},  // the high bits are no flags
  };
  EepromNic nic("chip=KVL3320BPU,eeprom=93c56");
  nic.context()->DbgMsgLevel |= DBG_INFO;
  for (const Case& c : cases) {
    StdoutCapture console;
    ShowEepromErrorStatus(nic.context(), c.status);
    EXPECT_NE(console.Text().find(c.line), std::string::npos)
        << std::hex << int{c.status} << ": " << console.Text();
  }
}

}  // namespace KV_UNITY_ID
