/*
 * Runs the housekeeping steps on a simulated 93C46 and compares whole 128-byte images, so a write
 * outside the expected bytes also shows. Each test walks a table of cases: it loads an image built
 * by Content, runs one step through Do with the console captured, then checks the result and,
 * where it matters, the log. The cases of a test share one open simulated NIC, so context flags
 * carry over from case to case unless a case sets them again.
 */
#include "patch/eeprom/eeprom_housekeeping.h"

#include <gtest/gtest.h>

#include "patch/base/result_codes.h"
#include "patch/eeprom/eeprom_config.h"
#include "patch/eeprom/eeprom_registers.h"
#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

// A 93C46 image: identification code, node ID, `records` from byte 8, 0xFF up to the tail,
// then the error status byte and the write counter.
Bytes Content(const Bytes& records, uint8_t status = 0xFF, uint8_t counterHigh = 0xFF,
              uint8_t counterLow = 0xFF) {
  // The records may take at most 117 bytes: 8 + 117 = 125, where the status byte starts. The tail
  // is written last and would overwrite longer ones.
  Bytes bytes(128, 0xFF);
  const Bytes head = {0x29, 0x81, 0x02, 0x4B, 0x00, 0x00, 0x00, 0x07};
  std::copy(head.begin(), head.end(), bytes.begin());
  std::copy(records.begin(), records.end(), bytes.begin() + 8);
  bytes[125] = status;
  bytes[126] = counterHigh;
  bytes[127] = counterLow;
  return bytes;
}

class Housekeeping : public ::testing::Test {
 protected:
  Housekeeping() : nic_("chip=KVL3330vA,eeprom=93c46", PG_TARGET_EEPROM) {
    nic_.UseType(EEPROM_93C46, 128);
    StdoutCapture quiet;
    EepromConfigEnable(nic_.context(), nic_.adapter());
  }
  template <typename Step>
  uint32_t Do(Step step) {
    StdoutCapture console;
    return step(nic_.context(), nic_.adapter());
  }
  EepromNic nic_;
};

TEST_F(Housekeeping, WriteCounterLosesOneBitPerRun) {
  struct Case {
    uint8_t high;
    uint8_t low;
    uint8_t highAfter;
    uint8_t lowAfter;
  };
  // The lowest set bit goes: 0xF0 is 1111 0000, so clearing 0x10 leaves 0xE0. With the low byte at
  // 0x00 the high byte goes on from 0xFF to 0xFE, and 0x00 0x00 must stay as it is.
  const Case cases[] = {
      {0xFF, 0xFF, 0xFF, 0xFE}, {0xFF, 0xF0, 0xFF, 0xE0}, {0xFF, 0x80, 0xFF, 0x00},
      {0xFF, 0x00, 0xFE, 0x00}, {0x80, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00},
  };
  for (const Case& c : cases) {
    nic_.SetImage(Content({}, 0xFF, c.high, c.low));
    EXPECT_EQ(Do(CountEepromWritingNum), 0u);
    EXPECT_EQ(nic_.Image(), Content({}, 0xFF, c.highAfter, c.lowAfter))
        << std::hex << int{c.high} << " " << int{c.low};
  }
}

TEST_F(Housekeeping, ErrorStatusKeepsRaisedFlagsActiveLow) {
  struct Case {
    uint32_t ioErr;
    uint8_t before;
    uint8_t after;
  };
  // A raised flag clears its bit and cleared bits stay cleared: 0xFD already lacks bit 1, and
  // clearing bits 0 and 3 as well gives 0xF4. In the last row the bit is already clear, so nothing
  // changes.
  const Case cases[] = {
      {0, 0xFF, 0xFF},
      {EEPROM_IO_ERR_RECOVERY, 0xFF, 0xFD},
      {EEPROM_IO_ERR_PRE_READ | EEPROM_IO_ERR_ERASED, 0xFD, 0xF4},
      {EEPROM_IO_ERR_RECOVERY_COUNT_EXCEED, 0xFB, 0xFB},
  };
  for (const Case& c : cases) {
    nic_.context()->Eeprom.EepromIoErr = c.ioErr;
    nic_.SetImage(Content({}, c.before));
    // Reset after the image is loaded, so that the count covers the step alone.
    nic_.sim().ResetStats();
    EXPECT_EQ(Do(WrEepromIoErrToNic), 0u);
    EXPECT_EQ(nic_.Image(), Content({}, c.after)) << c.ioErr;
    if (c.before == c.after) {
      EXPECT_LT(nic_.sim().stats().writes, 2u) << "no word written when nothing changes";
    }
  }
}

TEST_F(Housekeeping, VersionRecordIsAppendedOnceAndOnlyWhereItFits) {
  struct Case {
    const char* name;
    Bytes records;
    uint32_t result;
    Bytes after;
  };
  const Bytes version = {0x23, 0xE8, 0x18, 0x0A, 0x02, 0xFB, 0x03};
  Bytes withVersion = {0x20, 0xE8, 0x00, 0x01};
  withVersion.insert(withVersion.end(), version.begin(), version.end());
  // In the last row 107 fillers end the content at 8 + 107 = 115. The seven-byte record would need
  // bytes 115 to 121, which must be refused with the image unchanged.
  const Case cases[] = {
      {"appended", {0x20, 0xE8, 0x00, 0x01}, 0, withVersion},
      {"already there", withVersion, 0, withVersion},
      {"no room", Bytes(107, 0x00), E_PG_EEPROM_FULL, Bytes(107, 0x00)},
  };
  for (const Case& c : cases) {
    nic_.SetImage(Content(c.records));
    EXPECT_EQ(Do(WritePGVersionToEeprom), c.result) << c.name;
    EXPECT_EQ(nic_.Image(), Content(c.after)) << c.name;
  }
  EXPECT_NE(nic_.Log().find("#0 Write EEPROM PG version Fail. Eeprom is full!!!\n"),
            std::string::npos);
}

TEST_F(Housekeeping, FreeAreaMustBeBlankOrIsRepairedWithRec) {
  struct Case {
    const char* name;
    bool recovery;
    uint32_t result;
    uint32_t ioErr;
    const char* text;
  };
  const Case cases[] = {
      {"stray byte", false, E_PG_EEPROM_CONTENT_ERROR, 0, "NIC EEPROM Content Byte(0x14)=0x5A\n"},
      {"stray byte with /rec", true, 0, EEPROM_IO_ERR_RECOVERY,
       "Recover offset - 0x14 to 0xFF Successfully\n"},
  };
  for (const Case& c : cases) {
    // The four record bytes end the content at 8 + 4 = 12, the end passed to the check, so 0x14
    // lies in the free area.
    Bytes content = Content({0x20, 0xE8, 0x00, 0x01});
    content[0x14] = 0x5A;
    nic_.SetImage(content);
    nic_.context()->Flags.Recovery = c.recovery ? 1 : 0;
    nic_.context()->Eeprom.EepromIoErr = 0;
    EXPECT_EQ(Do([](IoRequest* x, Adapter* a) { return CheckNICEepromContent(x, a, 12); }),
              c.result)
        << c.name;
    EXPECT_EQ(nic_.context()->Eeprom.EepromIoErr, c.ioErr) << c.name;
    EXPECT_NE(nic_.Log().find(c.text), std::string::npos) << c.name;
    if (c.recovery) {
      EXPECT_EQ(nic_.Image(), Content({0x20, 0xE8, 0x00, 0x01})) << c.name;
    }
  }
  // Flags.Recovery is still 1 from the last case: /rec does not turn content that runs past the
  // limit into a success.
  EXPECT_EQ(Do([](IoRequest* x, Adapter* a) { return CheckNICEepromContent(x, a, 128); }),
            E_PG_EEPROM_FULL);
  EXPECT_NE(nic_.Log().find("Chk Eeprom is full!!!\n"), std::string::npos);
}

}  // namespace KV_UNITY_ID
