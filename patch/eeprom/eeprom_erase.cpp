#include "patch/eeprom/eeprom_erase.h"

#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/eeprom/eeprom_access.h"
#include "patch/eeprom/eeprom_registers.h"
#include "platform/terminal.h"

namespace {

constexpr char kSpinner[] = {'/', '-', '\\'};

uint32_t BytesToErase(IoRequest* context) {
  EepromTable& eeprom = context->Eeprom;
  if (eeprom.EraseAll != 0) {
    return eeprom.EepromSize;
  }
  if (context->Command != CMD_WRITE) {
    eeprom.EepromIoErr |= EEPROM_IO_ERR_ERASED;
  }
  return eeprom.EepromLimit + 1;
}

// The byte after the last full word: its word is read and written back with that byte erased.
uint32_t EraseLowByte(IoRequest* context, Adapter* adapter, uint16_t word) {
  uint16_t value = 0;
  if (EepromReadUshort(context, adapter, word, value) != 0 ||
      EepromWriteUshort(context, adapter, word, static_cast<uint16_t>(value | 0x00FF)) != 0) {
    return E_PG_EEPROM_ERASE_FAIL;
  }
  return 0;
}

}  // namespace

uint32_t EepromEraseAll(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "EepromEraseAll");
  const uint32_t bytes = BytesToErase(context);
  const uint32_t words = bytes / 2;
  // Rewritten in place with carriage returns: a pipe or a file would get every step of it.
  const bool progress = ConsoleIsTerminal();
  for (uint32_t w = 0; w < words; ++w) {
    if (const uint32_t code = EepromEraseUshort(context, adapter, static_cast<uint16_t>(w))) {
      return code;
    }
    if (progress) {
      ConsolePrint(context, DBG_INFO, 0, " %c Proceeding.....%2d%%\r", kSpinner[w % 3],
                   static_cast<int>((w + 1) * 200 / (bytes & ~1u)));
    }
  }
  if ((bytes & 1) != 0) {
    return EraseLowByte(context, adapter, static_cast<uint16_t>(words));
  }
  return 0;
}
