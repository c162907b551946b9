/*
 * Runs DumpEeprom against a simulated 128-byte 93C46 and compares the image, the shadow and the
 * printed lines with a known container. Content builds that container with a stray 0x77 placed
 * behind the end byte, so a walk that goes too far shows up. Each test selects the part type and
 * enables EEPROM configuration access before it dumps.
 */
#include "patch/eeprom/eeprom_dump.h"

#include <gtest/gtest.h>

#include "patch/base/result_codes.h"
#include "patch/eeprom/eeprom_config.h"
#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// Container of a 93C46: identification code, node ID, a PLA record of 2 bytes, a filler, a
// GPHY record, the end; a stray byte after the end; error status and write counter.
std::vector<uint8_t> Content() {
  std::vector<uint8_t> bytes(128, 0xFF);
  const std::vector<uint8_t> head = {0x29, 0x81, 0x02, 0x4B, 0x00, 0x00, 0x00,
                                     0x07, 0x21, 0xE8, 0x18, 0x11, 0x22, 0x00,
                                     0x80, 0x00, 0x1F, 0x12, 0x34, 0xFF, 0x77};
  std::copy(head.begin(), head.end(), bytes.begin());
  // Offsets 125 to 127 are the three bytes that the dump reads from the tail before anything else.
  bytes[125] = 0xFD;
  bytes[126] = 0xFF;
  bytes[127] = 0xF0;
  return bytes;
}

TEST(DumpEeprom, ReadsTheTailAndTheRecordsUpToTheEnd) {
  struct Case {
    const char* name;
    int32_t command;
    bool toShadow;
    // The end byte is at offset 19 and counts as read, hence 20; the stray 0x77 at offset 20 is
    // seen by /dump alone.
    uint32_t readUpTo;  // bytes 0 .. readUpTo - 1 are read besides the tail
  };
  const Case cases[] = {
      {"/r", CMD_READ, false, 20},
      {"/clrpara fills the shadow", CMD_CLEAR_PARA, true, 20},
      {"/dump reads everything", CMD_DUMP, false, 128},
  };
  for (const Case& c : cases) {
    EepromNic nic("chip=KVL3330vA,eeprom=93c46");
    nic.UseType(EEPROM_93C46, 128);
    nic.context()->Command = c.command;
    nic.SetImage(Content());
    uint32_t result = 0;
    {
      StdoutCapture capture;
      EepromConfigEnable(nic.context(), nic.adapter());
      result = DumpEeprom(nic.context(), nic.adapter(), false, c.toShadow);
      EepromConfigDisable(nic.context(), nic.adapter());
    }
    EXPECT_EQ(result, 0u) << c.name;
    // The arrays are larger than the part: everything from 128 to 511 must keep the 0xFF fill.
    std::vector<uint8_t> expected(512, 0xFF);
    const std::vector<uint8_t> content = Content();
    std::copy(content.begin(), content.begin() + c.readUpTo, expected.begin());
    std::copy(content.end() - 3, content.end(), expected.begin() + 125);
    const EepromTable& eeprom = nic.context()->Eeprom;
    EXPECT_EQ(std::vector<uint8_t>(eeprom.EepromImage.begin(), eeprom.EepromImage.end()), expected)
        << c.name;
    const std::vector<uint8_t> shadow(eeprom.EepromShadow.begin(), eeprom.EepromShadow.end());
    // Without toShadow the shadow must still have been blanked, not left alone.
    EXPECT_EQ(shadow, c.toShadow ? expected : std::vector<uint8_t>(512, 0xFF)) << c.name;
  }
}

TEST(DumpEeprom, PrintsSixteenBytesToALine) {
  EepromNic nic("chip=KVL3330vA,eeprom=93c46");
  nic.UseType(EEPROM_93C46, 128);
  nic.SetImage(Content());
  {
    StdoutCapture capture;
    EepromConfigEnable(nic.context(), nic.adapter());
    EXPECT_EQ(DumpEeprom(nic.context(), nic.adapter(), true, false), 0u);
  }
  const std::string log = nic.Log();
  // The fifth byte of the second line is offset 20, printed as FF and not 77 because the walk
  // stopped before it. The space before each line break comes from the byte format.
  EXPECT_NE(log.find("29 81 02 4B 00 00 00 07 21 E8 18 11 22 00 80 00 \n"
                     "1F 12 34 FF FF FF FF FF FF FF FF FF FF FF FF FF \n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("FF FF FF FF FF FF FF FF FF FF FF FF FF FD FF F0 \n"), std::string::npos);
}

TEST(DumpEeprom, FirstReadFailureEndsIt) {
  EepromNic nic("chip=KVL3330vA,eeprom=93c46");
  nic.UseType(EEPROM_93C46, 128);
  // The fault hits reads, so the dump fails on its first tail byte and must hand that code back.
  nic.AddFault("eeprom-busy,cmd=read");
  StdoutCapture capture;
  EepromConfigEnable(nic.context(), nic.adapter());
  EXPECT_EQ(DumpEeprom(nic.context(), nic.adapter(), true, false), E_PG_EEPROM_READ_FAIL);
}

}  // namespace KV_UNITY_ID
