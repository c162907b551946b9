#include "patch/flows/eeprom_type_patch.h"

#include "patch/autoload/record_kind.h"
#include "patch/base/command_codes.h"
#include "patch/base/eeprom_table.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/guarded_access.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_presence.h"
#include "patch/efuse/efuse_writers.h"
#include "patch/flows/eeprom_efuse_side.h"

namespace {

constexpr uint16_t kTypeStrapRegister = 0xDC26;
constexpr uint32_t kNoStrapForType = 255;
constexpr uint8_t kBigPartStrap = 0x01;
constexpr uint16_t kStrapRecordBytes = 4;

uint32_t WriteLiveStrap(IoRequest* context, Adapter* adapter, uint8_t value) {
  // A register write that did not reach the chip leaves it reading the wrong part.
  return WriteRegByte(context, adapter, REG_PLA, kTypeStrapRegister, value) != 0
             ? 0u
             : uint32_t{PG_FAILED};
}

// The record PLA 0xDC26 = 0x01 made void: a byte replace on chips that patch by value, the
// record's bytes burnt to 0x00 on the others.
uint32_t VoidEfuseStrap(IoRequest* context, Adapter* adapter, uint8_t version) {
  if (version == 2) {
    return EfuseReplaceByteData(context, adapter, 0);
  }
  // A seek whose read failed answers a position that means nothing: burning there would
  // void another record (or bytes past the content) and leave the strap live.
  bool live = false;
  uint32_t at = 0;
  if (const uint32_t code = FindEfuseRecord(context, adapter, RecordKind::PlaAccess,
                                            kTypeStrapRegister, &kBigPartStrap, 1, live, at)) {
    Report(context, DBG_INFO, kColorRed, "#%d Read Efuse content failed!!!\n", adapter->NicIndex);
    return code;
  }
  for (uint32_t i = 0; live && i < kStrapRecordBytes; ++i) {
    if (const uint32_t code =
            EfuseWriteInvalidCmd(context, adapter, static_cast<uint16_t>(at + i))) {
      return code;
    }
  }
  return 0;
}

// 93C46: a strap record in the eFuse would make the chip read the small part as a big one.
uint32_t StrapForSmallPart(IoRequest* context, Adapter* adapter) {
  const uint8_t version = context->HwSuppLanCfgVer;
  bool held = false;
  if (version == 1 || version == 2) {
    if (const uint32_t code = EfuseHoldsEepromTypeStrap(context, adapter, held)) {
      return code;
    }
  }
  if (held) {
    if (version == 2 && context->Command == CMD_WRITE) {
      context->Eeprom.EepromTypeStrapPending = 1;
    } else if (const uint32_t code = VoidEfuseStrap(context, adapter, version)) {
      return code;
    }
  }
  return WriteLiveStrap(context, adapter, 0x00);
}

// 93C56 and 93C66: the chip must know at power-up that the big part is fitted.
uint32_t StrapForBigPart(IoRequest* context, Adapter* adapter) {
  const uint8_t version = context->HwSuppLanCfgVer;
  if (version != 1 && version != 2) {
    return 0;
  }
  if (const uint32_t code = WriteLiveStrap(context, adapter, 0x01)) {
    return code;
  }
  bool held = false;
  if (const uint32_t code = EfuseHoldsEepromTypeStrap(context, adapter, held)) {
    return code;
  }
  if (held) {
    return 0;
  }
  if (context->Command == CMD_WRITE) {
    context->Eeprom.EepromTypeStrapPending = 1;
    return 0;
  }
  return EfuseWritePLA(context, adapter, kTypeStrapRegister, 1, &kBigPartStrap, EFUSE_MAIN_AREA);
}

}  // namespace

uint32_t PatchEepromType(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d PatchEepromType ====>\n", adapter->NicIndex);
  switch (context->Eeprom.EepromType) {
    case EEPROM_93C46:
      return StrapForSmallPart(context, adapter);
    case EEPROM_93C56:
    case EEPROM_93C66:
      return StrapForBigPart(context, adapter);
    case EEPROM_TWSI:
      return 0;
    default:
      return kNoStrapForType;
  }
}
