/*
 * Erases an adapter's EEPROM and burns its whole content anew, patches first and the configuration
 * after them. WriteCfgLoop repeats that pass while the writing part fails, with WriteAttempt in
 * the context as the shared count. After a good pass the content is dumped and parsed again, so
 * the items shown come from the chip.
 */
#include "patch/flows/eeprom_write_loop.h"

#include "patch/autoload/content_parser.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/eeprom/eeprom_cfg_writer.h"
#include "patch/eeprom/eeprom_display.h"
#include "patch/eeprom/eeprom_dump.h"
#include "patch/eeprom/eeprom_erase.h"
#include "patch/eeprom/eeprom_markers.h"
#include "patch/eeprom/eeprom_patch.h"
#include "patch/flows/pg_eeprom.h"

namespace {

// Compared after the count goes up: starting from 0, the fourth failed write ends the loop. The
// count is not reset here.
constexpr uint8_t kMaxWriteAttempts = 4;

// One erase and write. `written` tells whether the failure came from the writing (retried).
uint32_t WriteOnce(IoRequest* context, Adapter* adapter, uint32_t& endBefore, bool& written) {
  written = false;
  const uint32_t bytes = EepromProgramBytes(context);
  Report(context, DBG_INFO, kColorYellow, "Program %ld Bytes to EEPROM.\n",
         static_cast<long>(bytes));
  // Checked ahead of the erase, so a refusal for lack of room leaves the old content in place.
  if (context->Eeprom.EepromLimit < bytes) {
    ConsolePrint(context, DBG_INFO, kColorRed, "EEPROM does not have enough space for PG!!!\n");
    LogPrint(context, DBG_INFO, context->LogFile, "EEPROM does not have enough space for PG!!!");
    return E_PG_EEPROM_FULL;
  }
  Report(context, DBG_INFO, 0, "Do EEPROM erase all...\n");
  if (const uint32_t code = EepromEraseAll(context, adapter)) {
    Report(context, DBG_INFO, kColorRed, "Do EEPROM erase all Failed !!!\n");
    return code;
  }
  endBefore = context->Eeprom.EepromSkipByte;
  // Set only now: a missing room or a failed erase goes back to the caller without a retry.
  written = true;
  if (const uint32_t code = PatchEeprom(context, adapter, false)) {
    return code;
  }
  return WriteCfgToEeprom(context, adapter);
}

uint32_t ShowNewContent(IoRequest* context, Adapter* adapter) {
  // A failed dump skips the parse, and either failure is returned as E_PG_EEPROM_CONFIG.
  const bool parsed =
      DumpEeprom(context, adapter, false, true) == 0 &&
      SetEepromTableFromNic(context, adapter, [context, adapter](uint16_t offset, uint8_t value) {
        return EepromWriteByte(context, adapter, offset, value);
      }) == 0;
  if (!parsed) {
    return E_PG_EEPROM_CONFIG;
  }
  return ShowEepromItems(context, adapter);
}

}  // namespace

uint32_t WriteCfgLoop(IoRequest* context, Adapter* adapter, uint32_t& endBefore) {
  EepromTable& eeprom = context->Eeprom;
  const int nic = static_cast<int>(adapter->NicIndex);
  for (;;) {
    bool written = false;
    const uint32_t code = WriteOnce(context, adapter, endBefore, written);
    if (code == 0) {
      return ShowNewContent(context, adapter);
    }
    if (!written) {
      return code;
    }
    ++eeprom.WriteAttempt;
    if (eeprom.WriteAttempt >= kMaxWriteAttempts) {
      Report(context, DBG_INFO, kColorRed, "PG EEPROM Failed !!! retry times exceed\n");
      return code;
    }
    if (eeprom.AccessLost != 0 || context->DeviceLost != 0) {
      Report(context, DBG_INFO, 0, "#%d PG EEPROM Failed !!! Not retry\n", nic);
      return code;
    }
  }
}
