// Blinking the LED against the emulated chips: /idnt blinks it 100 times.
#include "patch/device/led.h"

#include <gtest/gtest.h>

#include "tests/support/pg_test_nic.h"

namespace KV_UNITY_ID {

using kvsim::Space;

// The emulated register's own count of toggles, which shows changes that a look at the final value
// would miss.
uint32_t Toggles(PgNic& nic) {
  return nic.InBlock<kvsim::LedRegister>([](kvsim::LedRegister& l) { return l.toggles(); });
}

TEST(BlinkLED, AHundredBlinksToggleTheRegisterAHundredTimes) {
  struct Case {
    const char* spec;
    uint16_t blink;  // the other pattern
  };
  for (const Case& c : {Case{"chip=KVL3320B", 0x3CFF}, Case{"chip=KVL3330vA", 0x7CFF},
                        Case{"chip=KVL3330BvB", 0x7CFF}}) {
    SCOPED_TRACE(c.spec);
    PgNic nic({c.spec});
    for (int i = 0; i < 100; ++i) {
      BlinkLED(&nic.context(), &nic.adapter());
      // The chips start with the normal pattern, so even steps leave the blink value and odd ones
      // the normal value: on the 3320, i = 0 gives 0x3CFF and i = 1 gives 0x0CFF.
      EXPECT_EQ(nic.PeekLe(Space::kPla, 0xDD90, 2), i % 2 == 0 ? c.blink : 0x0CFFu) << i;
    }
    EXPECT_EQ(Toggles(nic), 100u);
  }
}

TEST(BlinkLED, AnUnknownPatternIsLeftAlone) {
  for (const uint16_t shown : {0x1234, 0x7CFF}) {  // 0x7C is the 3330's pattern, not the 3320's
    PgNic nic({"chip=KVL3320B"});
    // Poked low byte first, so 0x1234 goes in as 0x34, 0x12.
    nic.Poke(Space::kPla, 0xDD90, {static_cast<uint8_t>(shown), static_cast<uint8_t>(shown >> 8)});
    // Taken after the poke, so that a toggle counted for the poke itself does not matter.
    const uint32_t before = Toggles(nic);
    BlinkLED(&nic.context(), &nic.adapter());
    EXPECT_EQ(nic.PeekLe(Space::kPla, 0xDD90, 2), shown);
    EXPECT_EQ(Toggles(nic), before);
  }
}

TEST(BlinkLED, ChipsWithoutTheRegisterAreNotTouched) {
  for (const char* spec : {"chip=KVL3360", "chip=KVL3480EPU"}) {
    PgNic nic({spec});
    // Drops the transfers made during setup, so the zero below speaks for BlinkLED alone.
    nic.sim().ResetStats();
    BlinkLED(&nic.context(), &nic.adapter());
    EXPECT_EQ(nic.sim().stats().reads + nic.sim().stats().writes, 0u) << spec;
  }
}

}  // namespace KV_UNITY_ID
