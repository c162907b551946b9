/*
 * Looks for the flash and then the EEPROM, each only if the chip profile says it can be present. A
 * failed search is recorded by the unset flag and becomes the job's result only when the target
 * needs that part. A needed flash that fails ends the check at once, so the EEPROM is then not
 * looked for.
 */
#include "patch/adapter/component_check.h"

#include "patch/base/command_codes.h"
#include "patch/base/not_built.h"
#include "patch/eeprom/eeprom_type.h"
#include "patch/flash/flash_info.h"

namespace {

bool DashChip(const Adapter& adapter) {
  return adapter.Family == FAMILY_3480 && adapter.IcCode == 12;
}

bool NeedsFlash(const IoRequest& context) {
  return (context.PgTarget & PG_TARGET_FLASH) != 0;
}

bool NeedsEeprom(const IoRequest& context) {
  return (context.PgTarget & PG_TARGET_EEPROM) != 0 ||
         (context.Command == CMD_WRITE && context.Flags.WrEepFss != 0);
}

// Identifies the flash; sets FlashDetected when one answers.
uint32_t DetectFlash(IoRequest* context, Adapter* adapter) {
  const uint32_t result = GetFlashInfo(context, adapter);
  if (result == 0) {
    context->Flash.FlashDetected = 1;
  }
  return result;
}

// Checks that an EEPROM answers; sets the EEPROM's present flag when one does.
uint32_t DetectEeprom(IoRequest* context, Adapter* adapter) {
  // Cleared first, so a failed check cannot leave the flag of an earlier one standing.
  context->Eeprom.Present = 0;
  const uint32_t result = CheckEepromExist(context, adapter);
  if (result == 0) {
    context->Eeprom.Present = 1;
  }
  return result;
}

}  // namespace

uint32_t CheckComponent(IoRequest* context, Adapter* adapter) {
  // Passes without any search, so neither detection flag is touched.
  if (DashChip(*adapter)) {
    return 0;
  }
  if (context->Flash.HwSuppFlash > 0) {
    uint32_t result = DetectFlash(context, adapter);
    if (result != 0 && NeedsFlash(*context)) {
      return result;
    }
  }
  if (context->Eeprom.HwSuppEeprom > 0) {
    uint32_t result = DetectEeprom(context, adapter);
    if (result != 0 && NeedsEeprom(*context)) {
      return result;
    }
  }
  return 0;
}
