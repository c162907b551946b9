/*
 * Holds a table of refusal rules and applies it to a context whose chip profile has been filled
 * in. Each rule is a predicate that reads the context and changes nothing, and CheckCmdSupport
 * refuses as soon as one of them holds. Because they all lead to the same code, their order does
 * not affect the result.
 */
#include "patch/adapter/cmd_support.h"

#include "patch/base/command_codes.h"
#include "patch/base/eeprom_table.h"
#include "patch/base/result_codes.h"

namespace {

// The type counts only when it was given as an option; a stored EepromType alone refuses nothing.
bool EepromTypeOption(const IoRequest& context, EepromKind kind) {
  return context.Eeprom.EepromTypeGiven != 0 && context.Eeprom.EepromType == kind;
}

// The KR1125A has no EEPROM to copy from or compare with.
bool EfuseEepromCopyOnKr1125A(const IoRequest& context) {
  // The copy can be asked for by the compare command itself or by a flag on another command, such
  // as a write.
  return (context.FamilyBits & FAMILY_3320) != 0 && context.IcCode == 3 &&
         (context.Command == CMD_COMPARE_EFUSE_EEPROM || context.Flags.EfuseFromEeprom != 0);
}

// A free EEPROM size is not offered on the gigabit family.
bool EepromSizeOnGigabit(const IoRequest& context) {
  return (context.FamilyBits & FAMILY_3330) != 0 && EepromTypeOption(context, EEPROM_SIZE_GIVEN);
}

// DASH chips have neither EEPROM nor eFuse autoload content.
bool AutoloadTargetOnDash(const IoRequest& context) {
  // Either bit is enough, so a target that combines flash with EEPROM or eFuse is refused too.
  return (context.FamilyBits & FAMILY_3480) != 0 &&
         (context.PgTarget & (PG_TARGET_EEPROM | PG_TARGET_EFUSE)) != 0;
}

bool TwoWireWithoutSupport(const IoRequest& context) {
  return EepromTypeOption(context, EEPROM_TWSI) && context.Eeprom.HwSuppTwsi == 0;
}

bool AppleLightningWithoutSupport(const IoRequest& context) {
  // Both fields must be nonzero for support: a chip that reports a feature version but no
  // Lightning is still refused.
  return context.Flags.Aplitn != 0 &&
         !(context.HwSuppFeatureVer != 0 && context.HwSuppAppleLightning != 0);
}

constexpr CmdRefusal kCmdRefusals[] = {
    {"/efcpeep or /effreep on a KR1125A", EfuseEepromCopyOnKr1125A},
    {"/eepsize on the 3330 family", EepromSizeOnGigabit},
    {"EEPROM or eFuse target on the 3480 family", AutoloadTargetOnDash},
    {"/twsi without two-wire EEPROM support", TwoWireWithoutSupport},
    {"/aplitn without Apple Lightning support", AppleLightningWithoutSupport},
};

}  // namespace

std::span<const CmdRefusal> CmdRefusals() {
  return kCmdRefusals;
}

uint32_t CheckCmdSupport(IoRequest* context) {
  for (const CmdRefusal& refusal : kCmdRefusals) {
    if (refusal.refuses(*context)) {
      return E_PG_COMMAND_INVALID;
    }
  }
  return 0;
}
