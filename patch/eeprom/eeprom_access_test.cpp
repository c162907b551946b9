/*
 * Checks word and byte access to the EEPROM on a simulated adapter: byte order, retries, stuck
 * commands and a lost adapter. Each test builds its own EepromNic, selects a 256-byte 93C56, opens
 * the interface with EepromConfigEnable and then makes the access under test. Results are judged
 * by the returned code, the flags left in the Eeprom table, and the part's contents or the log.
 * Faults are given as text to AddFault, which picks the word, command or register that goes wrong.
 */
#include "patch/eeprom/eeprom_access.h"

#include <gtest/gtest.h>

#include "patch/base/result_codes.h"
#include "patch/eeprom/eeprom_config.h"
#include "patch/eeprom/eeprom_registers.h"
#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

constexpr const char* k93C56 = "chip=KVL3330vA,eeprom=93c56";

// Word 0x21 covers bytes 0x42 and 0x43, twice the word index and the one after it. The low byte
// goes to the even offset, so 0xA1B2 is stored as B2, A1. The part, the byte reads and
// EepromShadow must agree on this order.
TEST(EepromAccess, WordsAndBytesReachThePartInItsByteOrder) {
  EepromNic nic(k93C56);
  nic.UseType(EEPROM_93C56, 256);
  StdoutCapture console;
  EepromConfigEnable(nic.context(), nic.adapter());
  ASSERT_EQ(EepromWriteUshort(nic.context(), nic.adapter(), 0x21, 0xA1B2), 0u);
  EXPECT_EQ(nic.Image()[0x42], 0xB2);
  EXPECT_EQ(nic.Image()[0x43], 0xA1);
  uint16_t word = 0;
  ASSERT_EQ(EepromReadUshort(nic.context(), nic.adapter(), 0x21, word), 0u);
  EXPECT_EQ(word, 0xA1B2);
  uint8_t low = 0;
  uint8_t high = 0;
  ASSERT_EQ(EepromRead(nic.context(), nic.adapter(), 0x42, low), 0u);
  ASSERT_EQ(EepromRead(nic.context(), nic.adapter(), 0x43, high), 0u);
  EXPECT_EQ(low, 0xB2);
  EXPECT_EQ(high, 0xA1);
  EXPECT_EQ(nic.context()->Eeprom.EepromShadow[0x42], 0xB2);
  EXPECT_EQ(nic.context()->Eeprom.EepromShadow[0x43], 0xA1);
  EXPECT_EQ(nic.context()->Eeprom.EepromIoErr, 0u);
  EepromConfigDisable(nic.context(), nic.adapter());
}

// A word is written at most four times: three wrong read-backs are recovered, the fourth is
// the end. Without retries (the type probes) or on a lost adapter the first mismatch fails.
TEST(EepromWriteUshort, ReadBackMismatchIsWrittenAgainUpToFourTimes) {
  struct Case {
    const char* name;
    const char* fault;
    bool noRetry;
    uint32_t result;
    uint32_t ioErr;
    uint16_t stored;
  };
  // A wrong write leaves 0x1235, one off the 0x1234 given, so the stored value tells whether the
  // last write was a good one. With count=3 the fourth write is right and the result is 0; with
  // count=4 no write is left. The no-retry case stops after one write, without the RECOVERY flag
  // and with a different code.
  const Case cases[] = {
      {"right at once", nullptr, false, 0, 0, 0x1234},
      {"wrong once", "eeprom-wrong,word=9,count=1", false, 0, EEPROM_IO_ERR_RECOVERY, 0x1234},
      {"wrong three times", "eeprom-wrong,word=9,count=3", false, 0, EEPROM_IO_ERR_RECOVERY,
       0x1234},
      {"wrong four times", "eeprom-wrong,word=9,count=4", false, E_PG_EEPROM_ERASE_FAIL,
       EEPROM_IO_ERR_RECOVERY | EEPROM_IO_ERR_RECOVERY_COUNT_EXCEED, 0x1235},
      {"lost twice", "eeprom-lost,word=9,count=2", false, 0, EEPROM_IO_ERR_RECOVERY, 0x1234},
      {"wrong once, no retry", "eeprom-wrong,word=9,count=1", true, E_PG_EEPROM_WRITE, 0, 0x1235},
  };
  for (const Case& c : cases) {
    // A new adapter for each case, so that fault counts and EepromIoErr start afresh.
    EepromNic nic(k93C56);
    nic.UseType(EEPROM_93C56, 256);
    if (c.fault != nullptr) {
      nic.AddFault(c.fault);
    }
    nic.context()->Eeprom.NoRetry = c.noRetry ? 1 : 0;
    StdoutCapture console;
    EepromConfigEnable(nic.context(), nic.adapter());
    EXPECT_EQ(EepromWriteUshort(nic.context(), nic.adapter(), 9, 0x1234), c.result) << c.name;
    EXPECT_EQ(nic.context()->Eeprom.EepromIoErr, c.ioErr) << c.name;
    EXPECT_EQ(nic.Word(9), c.stored) << c.name;
    const std::string log = nic.Log();
    // Only running out of retries prints this text; the no-retry failure returns E_PG_EEPROM_WRITE
    // and must not print it.
    const bool exceeded = c.result == E_PG_EEPROM_ERASE_FAIL;
    EXPECT_EQ(log.find("Write EEPROM short Failed !!! retry times exceed\n") != std::string::npos,
              exceeded)
        << c.name;
    if ((c.ioErr & EEPROM_IO_ERR_RECOVERY) != 0) {
      EXPECT_NE(log.find("Write EEPROM retry 1 times...\n"
                         "Write EEPROM short Failed !!! retry 1 times...\n"),
                std::string::npos)
          << c.name << log;
    }
  }
}

TEST(EepromAccess, BusyBitThatNeverClearsEndsTheCommand) {
  struct Case {
    const char* fault;
    bool write;
    uint32_t result;
    const char* text;
  };
  // The second case starts a write but meets a stuck read: the write passes on the code and
  // message of its own read. In the last case the register transfer itself fails, which gives the
  // same code as a stuck write but another text.
  const Case cases[] = {
      {"eeprom-busy,cmd=read", false, E_PG_EEPROM_READ_FAIL,
       "Eeprom read short R access flag not changed.\n"},
      {"eeprom-busy,cmd=read", true, E_PG_EEPROM_READ_FAIL,
       "Eeprom read short R access flag not changed.\n"},
      {"eeprom-busy,cmd=write", true, E_PG_EEPROM_WRITE,
       "Eeprom write short access flag not changed.\n"},
      {"transfer,dir=write,space=pla,addr=DC80", true, E_PG_EEPROM_WRITE,
       "Eeprom write short fail 1, reg = 5!!!\n"},
  };
  for (const Case& c : cases) {
    EepromNic nic(k93C56);
    nic.UseType(EEPROM_93C56, 256);
    StdoutCapture console;
    EepromConfigEnable(nic.context(), nic.adapter());
    // Added after EepromConfigEnable, so that the fault strikes the access under test and not the
    // opening of the interface.
    nic.AddFault(c.fault);
    nic.sim().ResetStats();
    uint16_t word = 0;
    const uint32_t result = c.write ? EepromWriteUshort(nic.context(), nic.adapter(), 5, 0)
                                    : EepromReadUshort(nic.context(), nic.adapter(), 5, word);
    EXPECT_EQ(result, c.result) << c.fault;
    EXPECT_NE(nic.Log().find(c.text), std::string::npos) << c.fault << nic.Log();
    // The adapter is still present, so a failed command alone must not set the flag.
    EXPECT_EQ(nic.context()->Eeprom.AccessLost, 0u) << c.fault;
  }
}

TEST(EepromAccess, FailureOnALostAdapterMarksTheAccessLost) {
  EepromNic nic(k93C56);
  nic.UseType(EEPROM_93C56, 256);
  StdoutCapture console;
  EepromConfigEnable(nic.context(), nic.adapter());
  nic.sim().Unplug();
  uint8_t value = 0;
  EXPECT_EQ(EepromRead(nic.context(), nic.adapter(), 3, value), E_PG_EEPROM_READ_FAIL);
  EXPECT_NE(nic.context()->DeviceLost, 0u);
  EXPECT_EQ(nic.context()->Eeprom.AccessLost, 1u);
  EXPECT_EQ(EepromEraseUshort(nic.context(), nic.adapter(), 3), E_PG_EEPROM_ERASE_FAIL);
}

// A read whose wait could not see the command finish leaves it running in the controller,
// which ignores a command written meanwhile: the next read must wait for it, never take the
// old command's word for its own.
TEST(EepromReadUshort, AReadAfterAnUnfinishedOneGetsItsOwnWord) {
  EepromNic nic(k93C56);
  nic.UseType(EEPROM_93C56, 256);
  // The test rests on words 0x10 and 0x23 differing: with equal contents a stale word would pass
  // as the right one.
  nic.FillPattern();
  uint32_t first = 0;
  uint32_t second = 0;
  uint16_t word = 0;
  {
    StdoutCapture console;
    EepromConfigEnable(nic.context(), nic.adapter());
    // Five failing reads of this register have to fail the first call's wait, yet let the second
    // call succeed.
    nic.AddFault("transfer,dir=read,space=pla,addr=DC80,count=5");
    first = EepromReadUshort(nic.context(), nic.adapter(), 0x10, word);
    second = EepromReadUshort(nic.context(), nic.adapter(), 0x23, word);
    EepromConfigDisable(nic.context(), nic.adapter());
  }
  EXPECT_NE(first, 0u) << "its wait fails";
  ASSERT_EQ(second, 0u) << nic.Log();
  EXPECT_EQ(word, nic.Word(0x23));
}

}  // namespace KV_UNITY_ID
