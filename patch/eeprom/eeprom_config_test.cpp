/*
 * Checks, on a test adapter, that EEPROM reads work only between EepromConfigEnable and
 * EepromConfigDisable, and that the interface select changes no other bits. A known word is placed
 * in the EEPROM image and read through EepromReadUshort before, during and after the enabled span.
 * Register values are peeked directly, so the checks do not depend on the code under test.
 */
#include "patch/eeprom/eeprom_config.h"

#include <gtest/gtest.h>

#include "patch/eeprom/eeprom_access.h"
#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// PADMUX words at power-on and the EEPROM functions the chip keeps for them.
constexpr uint32_t kPadmuxA = 0xDC06;
constexpr uint32_t kPadmuxB = 0xDC08;
constexpr uint32_t kPadmuxC = 0xDC0A;

uint16_t ReadWord5(EepromNic& nic) {
  uint16_t word = 0;
  EXPECT_EQ(EepromReadUshort(nic.context(), nic.adapter(), 5, word), 0u);
  return word;
}

// Word 5 occupies image bytes 10 and 11, low byte first.
void SetWord5(EepromNic& nic, uint16_t value) {
  std::vector<uint8_t> image = nic.Image();
  image[10] = static_cast<uint8_t>(value);
  image[11] = static_cast<uint8_t>(value >> 8);
  nic.SetImage(image);
}

// The EEPROM answers between enable and disable only, and disable leaves the chip as it was.
TEST(EepromConfig, EnableOpensThePartAndDisableClosesItAgain) {
  struct Case {
    const char* spec;
    int32_t type;  // known before the enable (3360: selects the interface)
  };
  const Case cases[] = {
      {"chip=KVL3320BN,eeprom=93c46", EEPROM_NONE},
      {"chip=KVL3320BN,ic=3,eeprom=93c46", EEPROM_NONE},
      {"chip=KVL3330vC,eeprom=93c56", EEPROM_NONE},
      {"chip=KVL3360,eeprom=93c66", EEPROM_93C66},
      {"chip=KVL3360,eeprom=twsi256", EEPROM_TWSI},
  };
  for (const Case& c : cases) {
    // Each case gets its own adapter, so saved PADMUX words and register changes do not carry over
    // to the next one.
    EepromNic nic(c.spec);
    nic.context()->Eeprom.EepromType = c.type;
    // A closed part reads as 0xFFFF, so the marker has to be some other value for the three reads
    // to tell open from closed.
    SetWord5(nic, 0x5A5A);
    // These are taken before the enable, because they are the values the disable must bring back.
    const uint32_t padmux[3] = {nic.PeekPla(kPadmuxA, 2), nic.PeekPla(kPadmuxB, 2),
                                nic.PeekPla(kPadmuxC, 2)};
    const uint32_t enable = nic.PeekPla(0xDC84, 1);
    StdoutCapture console;
    EXPECT_EQ(ReadWord5(nic), 0xFFFF) << c.spec << ": closed before the enable";
    EepromConfigEnable(nic.context(), nic.adapter());
    EXPECT_EQ(ReadWord5(nic), 0x5A5A) << c.spec;
    EepromConfigDisable(nic.context(), nic.adapter());
    EXPECT_EQ(ReadWord5(nic), 0xFFFF) << c.spec << ": closed after the disable";
    EXPECT_EQ(nic.PeekPla(kPadmuxA, 2), padmux[0]) << c.spec;
    EXPECT_EQ(nic.PeekPla(kPadmuxB, 2), padmux[1]) << c.spec;
    EXPECT_EQ(nic.PeekPla(kPadmuxC, 2), padmux[2]) << c.spec;
    EXPECT_EQ(nic.PeekPla(0xDC84, 1), enable) << c.spec;
  }
}

TEST(SelectEepromInterface, ChangesOnlyTheInterfaceBits) {
  EepromNic nic("chip=KVL3360,pkg=8,eeprom=twsi128");
  const uint32_t before = nic.PeekPla(0xDC48, 2);
  StdoutCapture console;
  SelectEepromInterface(nic.context(), nic.adapter(), true);
  // 0xFE3F clears bits 8 to 6 and keeps the rest, leaving 0x100 as the only interface bit.
  EXPECT_EQ(nic.PeekPla(0xDC48, 2), (before & 0xFE3F) | 0x100);
  // This call starts from the two-wire choice, so it also proves that the earlier 0x100 is
  // cleared.
  SelectEepromInterface(nic.context(), nic.adapter(), false);
  EXPECT_EQ(nic.PeekPla(0xDC48, 2), (before & 0xFE3F) | 0x080);
}

}  // namespace KV_UNITY_ID
