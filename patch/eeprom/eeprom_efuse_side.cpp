#include "patch/eeprom/eeprom_efuse_side.h"

#include "patch/autoload/record_kind.h"
#include "patch/efuse/efuse_seek.h"
#include "patch/run/not_built.h"
#include "patch/run/print.h"

namespace {

constexpr uint16_t kEepromTypeStrapRegister = 0xDC26;
constexpr uint8_t kEepromTypeStrapValue = 0x01;

}  // namespace

// The eFuse item parse arrives with the eFuse flow; until then the preamble reads nothing there.
uint32_t CheckEfuseBeforeEeprom(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d eFuse content check before the EEPROM: not built yet\n",
         adapter->NicIndex);
  return 0;
}

bool EfuseHoldsEepromTypeStrap(IoRequest* context, Adapter* adapter) {
  const uint16_t start = context->Efuse.EfuseSkipByte;
  const uint16_t end = EfuseSeekGphyUphyAndEndOfOtp(context, adapter, RecordKind::EndOfAutoload, 0,
                                                    nullptr, 0, false, start);
  const uint16_t held = EfuseSeekGphyUphyAndEndOfOtp(context, adapter, RecordKind::PlaAccess,
                                                     kEepromTypeStrapRegister,
                                                     &kEepromTypeStrapValue, 1, false, start);
  return held < end;
}

uint32_t PatchEfuseAfterEepromWrite(IoRequest* context, Adapter* adapter) {
  return ReportNotBuilt(context, adapter, "eFuse patch after an EEPROM write");
}
