/*
 * Swaps an adapter's LED register between two patterns by reading the current one and looking up
 * its counterpart, so nothing has to be remembered between calls.
 */
#include "patch/device/led.h"

#include <cstdint>

#include "patch/base/print.h"
#include "patch/device/guarded_access.h"
#include "patch/device/register_type.h"

namespace {

constexpr uint16_t kLedRegister = 0xDD90;  // PLA

// The high byte of the register selects the pattern.
struct LedToggle {
  uint32_t family;
  uint8_t shown;  // high byte now
  uint16_t next;  // written instead
};

// The two rows of a family lead to each other: on a 3330, 0x0C in the high byte gives 0x7CFF,
// whose high byte 0x7C then gives 0x0CFF.
constexpr LedToggle kLedToggles[] = {
    {FAMILY_3320, 0x0C, 0x3CFF},
    {FAMILY_3320, 0x3C, 0x0CFF},
    {FAMILY_3330, 0x0C, 0x7CFF},
    {FAMILY_3330, 0x7C, 0x0CFF},
};

}  // namespace

void BlinkLED(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d BlinkLED...\n", adapter->NicIndex);
  if ((context->FamilyBits & (FAMILY_3320 | FAMILY_3330)) == 0) {
    return;
  }
  uint16_t value = 0;
  if (ReadRegWord(context, adapter, REG_PLA, kLedRegister, value) == 0) {
    return;
  }
  for (const LedToggle& toggle : kLedToggles) {
    if ((context->FamilyBits & toggle.family) != 0 && (value >> 8) == toggle.shown) {
      WriteRegWord(context, adapter, REG_PLA, kLedRegister, toggle.next);
      return;
    }
  }
}
