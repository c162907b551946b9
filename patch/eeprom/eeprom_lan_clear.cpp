#include "patch/eeprom/eeprom_lan_clear.h"

#include <array>

#include "patch/autoload/record_kind.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/eeprom/eeprom_access.h"
#include "patch/eeprom/eeprom_dump.h"
#include "patch/eeprom/eeprom_markers.h"
#include "patch/eeprom/eeprom_seek.h"

namespace {

// Every LAN-configuration record is a one-byte PLA or USB record.
constexpr uint32_t kLanRecordBytes = 4;

struct Candidate {
  RecordKind kind;
  uint16_t address;
  uint8_t data;
};

// One removal step: what it prints, the versions it takes and the records it looks for per
// version (the first found counts; a zero address ends the list).
struct LanStep {
  const char* name;     // "Eeprom Clear Lan Cfg Link Ok"
  const char* failure;  // the failure line of the end-marker writes
  uint8_t versions;     // bit v: HwSuppLanCfgVer v is taken
  std::array<Candidate, 4> v1;
  std::array<Candidate, 4> v2;
};

constexpr uint8_t kVersion1 = 1u << 1;
constexpr uint8_t kVersion2 = 1u << 2;

constexpr LanStep kLanDisable{
    "Eeprom Clear Lan Cfg disable Lan",
    "Write clear LAN disable Failed\n",
    kVersion1 | kVersion2,
    {{{RecordKind::UsbAccess, 0xD802, 0x01}}},
    {{{RecordKind::PlaAccess, 0xDC26, 0x02}, {RecordKind::PlaAccess, 0xDC26, 0x03}}}};
constexpr LanStep kLinkOk{"Eeprom Clear Lan Cfg Link Ok",
                          "Write clear Link Ok Failed\n",
                          kVersion1 | kVersion2,
                          {{{RecordKind::PlaAccess, 0xE85B, 0x02}}},
                          {{{RecordKind::PlaAccess, 0xE85B, 0x02}}}};
constexpr LanStep kLanWake{"Eeprom Clear Lan Cfg Spi Flash En Lan Wake En",
                           "Write clear Spi Flash En Lan Wake En Failed\n",
                           kVersion2,
                           {},
                           {{{RecordKind::PlaAccess, 0xE822, 0x08},
                             {RecordKind::PlaAccess, 0xE822, 0x00},
                             {RecordKind::PlaAccess, 0xE822, 0x0A},
                             {RecordKind::PlaAccess, 0xE822, 0x02}}}};

// Where the step's record lies; `end` when the content holds none of the candidates.
uint32_t FindRecord(IoRequest* context, Adapter* adapter, const std::array<Candidate, 4>& list,
                    uint32_t end) {
  const EepromByteReader read = EepromDeviceReader(context, adapter);
  for (const Candidate& c : list) {
    if (c.address == 0) {
      break;
    }
    const uint32_t at = EepromSeekGphyUphyAndEndOfOtp(context, adapter, c.kind, c.address, &c.data,
                                                      1, context->Eeprom.EepromSkipByte, read);
    if (at < end) {
      return at;
    }
  }
  return end;
}

// Cuts the record at `at` out of content ending at `end`.
uint32_t RemoveRecord(IoRequest* context, Adapter* adapter, const LanStep& step, uint32_t at,
                      uint32_t end) {
  if (const uint32_t code = DumpEeprom(context, adapter, false, true)) {
    return code;
  }
  EepromTable& eeprom = context->Eeprom;
  for (uint32_t c = at; c < end; ++c) {
    eeprom.EepromImage[c] =
        c + kLanRecordBytes < end ? eeprom.EepromShadow[c + kLanRecordBytes] : uint8_t{0xFF};
  }
  // The content ends at the record first, so a failure below never leaves a torn record live.
  for (uint32_t k = 0; k < kLanRecordBytes; ++k) {
    if (const uint32_t code =
            EepromWriteEndOfAutoload(context, adapter, static_cast<uint16_t>(at + k))) {
      Report(context, DBG_INFO, kColorRed, "%s", step.failure);
      return code;
    }
  }
  for (uint32_t word = at / 2; word < (end + 1) / 2; ++word) {
    const auto value = static_cast<uint16_t>(eeprom.EepromImage[2 * word] |
                                             (eeprom.EepromImage[2 * word + 1] << 8));
    if (const uint32_t code =
            EepromWriteUshort(context, adapter, static_cast<uint16_t>(word), value)) {
      return code;
    }
  }
  return 0;
}

uint32_t RunStep(IoRequest* context, Adapter* adapter, const LanStep& step) {
  OpTrace trace(context, adapter, step.name);
  Report(context, DBG_INFO, 0, "%s\n", step.name);
  const uint8_t version = context->HwSuppLanCfgVer;
  if (version > 7 || (step.versions & (1u << version)) == 0) {
    Report(context, DBG_INFO, 0, "%s Failed !!!\n", step.name);
    return E_PG_EFUSE_LAN_CFG_ERROR;
  }
  const uint32_t end = EepromEndOfContent(context, adapter, EepromDeviceReader(context, adapter));
  const uint32_t at = FindRecord(context, adapter, version == 1 ? step.v1 : step.v2, end);
  if (at >= end) {
    return 0;
  }
  return RemoveRecord(context, adapter, step, at, end);
}

}  // namespace

uint32_t EepromClearLanDisable(IoRequest* context, Adapter* adapter) {
  return RunStep(context, adapter, kLanDisable);
}

uint32_t EepromClearLinkOk(IoRequest* context, Adapter* adapter) {
  return RunStep(context, adapter, kLinkOk);
}

uint32_t EepromClearLanWake(IoRequest* context, Adapter* adapter) {
  return RunStep(context, adapter, kLanWake);
}

uint32_t EepromClearLanCfg(IoRequest* context, Adapter* adapter) {
  switch (context->HwSuppLanCfgVer) {
    case 1:
      if (const uint32_t code = EepromClearLanDisable(context, adapter)) {
        return code;
      }
      return EepromClearLinkOk(context, adapter);
    case 2:
      return EepromClearLanWake(context, adapter);
    default:
      return 0;
  }
}
