// The fix-ups written before the configuration: the patch table's entries, and the work some
// chips need in their internal area.
#include <array>

#include "patch/autoload/usb_identity.h"
#include "patch/base/command_codes.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/efuse_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/device_wait.h"
#include "patch/device/guarded_access.h"
#include "patch/device/register_change.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_clear_para.h"
#include "patch/efuse/efuse_lan_clear.h"
#include "patch/efuse/efuse_patch_table.h"
#include "patch/efuse/efuse_presence.h"
#include "patch/efuse/efuse_record_write.h"
#include "patch/efuse/efuse_seek.h"
#include "patch/efuse/efuse_self_power_clear.h"
#include "patch/efuse/efuse_usb_if_clear.h"
#include "patch/efuse/efuse_writers.h"
#include "patch/flows/efuse_flow.h"

namespace {

// The calibration engine of IcCode 7.
constexpr uint16_t kCalibrationControl = 0xE460;
// The engine's result word, valid only once the done bit is set in the control register.
constexpr uint16_t kCalibrationResult = 0xE462;
constexpr uint16_t kCalibrationSeed = 0xE464;
constexpr uint16_t kCalibrationSeedValue = 0xD5A0;
constexpr uint8_t kCalibrationStart = 0x01;
constexpr uint8_t kCalibrationDone = 0x02;
// One poll per millisecond, so the wait is given up after about 99 ms plus the time of the
// register reads.
constexpr uint32_t kCalibrationPolls = 99;
constexpr uint32_t kCalibrationPollMs = 1;
constexpr uint16_t kCalibrationRecord = 0xD830;
// Third data byte of the calibration record, behind the two result bytes. It makes a finished
// record three bytes long, which is what CalibrationNeeded looks for first.
constexpr uint8_t kCalibrationTag = 0x03;

// Raw trimming bytes of IcCode 7, outside any record.
constexpr uint16_t kTrimFirst = 0xC5;
constexpr uint8_t kTrimValues[2] = {0x7F, 0xF6};

// The internal-area records of IcCode 7, each written when not there yet.
struct InternalRecord {
  RecordKind kind;
  // The UPHY writers take only the low eight bits of this.
  uint16_t address;
  uint16_t value;  // one byte for UPHY 2.0 and USB
};
// Each entry is checked and burnt on its own, so after a failure the next run skips those in place
// and goes on with the first one missing.
constexpr std::array<InternalRecord, 8> kIc7InternalRecords = {{
    {RecordKind::Uphy20Access, 0, 0x1C},
    {RecordKind::Uphy20Access, 1, 0xA9},
    {RecordKind::Uphy20Access, 2, 0x70},
    {RecordKind::Uphy20Access, 6, 0xAD},
    {RecordKind::Uphy30Access, 0x30, 0x4BE4},
    {RecordKind::Uphy30Access, 0x32, 0x1038},
    {RecordKind::UsbAccess, 0xD820, 0x4C},
    {RecordKind::UsbAccess, 0xD825, 0xA3},
}};

// The RMA fix of the 3320 family's IcCode 3 and 4.
constexpr uint16_t kRmaFirst = 0xBB14;
constexpr uint8_t kRmaFirstData[3] = {0x00, 0xC0, 0x00};
constexpr uint16_t kRmaSecond = 0xBB17;
constexpr uint8_t kRmaSecondData[1] = {0x00};
// Each record costs three bytes of header and address plus its data: (3 + 3) + (3 + 1) = 10.
constexpr uint32_t kRmaRoom = 10;

// 0 with `present` set, or the failed read's code.
uint32_t InternalPresent(IoRequest* context, Adapter* adapter, RecordKind kind, uint16_t address,
                         const uint8_t* data, uint8_t length, bool& present) {
  return EfuseInternalRecordPresent(context, adapter, kind, address, data, length, present);
}

uint32_t WriteInternalRecord(IoRequest* context, Adapter* adapter, const InternalRecord& r) {
  // Records hold the low byte first, so 0x4BE4 is looked up as 0xE4, 0x4B. The UPHY 3.0 writer
  // takes the whole word instead.
  const uint8_t bytes[2] = {static_cast<uint8_t>(r.value), static_cast<uint8_t>(r.value >> 8)};
  const uint8_t length = r.kind == RecordKind::Uphy30Access ? 2 : 1;
  bool present = false;
  if (const uint32_t code =
          InternalPresent(context, adapter, r.kind, r.address, bytes, length, present)) {
    return code;
  }
  if (present) {
    return 0;
  }
  // Everything that is not a UPHY kind is written as USB, so an entry of a further kind needs its
  // own case here.
  switch (r.kind) {
    case RecordKind::Uphy20Access:
      return EfuseWriteUPHY20(context, adapter, static_cast<uint8_t>(r.address), bytes[0],
                              EFUSE_INTERNAL_AREA);
    case RecordKind::Uphy30Access:
      return EfuseWriteUPHY30(context, adapter, static_cast<uint8_t>(r.address), r.value,
                              EFUSE_INTERNAL_AREA);
    default:
      return EfuseWriteUSB(context, adapter, r.address, 1, bytes, EFUSE_INTERNAL_AREA);
  }
}

uint32_t WriteTrimBytes(IoRequest* context, Adapter* adapter) {
  uint8_t first = 0;
  uint8_t second = 0;
  if (const uint32_t code = EFuseRead(context, adapter, kTrimFirst, first)) {
    return code;
  }
  if (const uint32_t code = EFuseRead(context, adapter, kTrimFirst + 1, second)) {
    return code;
  }
  // The pair is burnt only when both bytes are blank. Burnt bits cannot be set back, so values
  // already there are left as they are.
  if (first != 0xFF || second != 0xFF) {
    return 0;
  }
  if (const uint32_t code = EFuseWrite(context, adapter, kTrimFirst, kTrimValues[0])) {
    return code;
  }
  return EFuseWrite(context, adapter, kTrimFirst + 1, kTrimValues[1]);
}

// 0 with `needed` set, or the failed read's code.
uint32_t CalibrationNeeded(IoRequest* context, Adapter* adapter, bool& needed) {
  // The first two lookups pass no data and differ only in the length, three or two bytes. The
  // third asks for a two-byte record that still reads 0xFF, 0xFF.
  const uint8_t blank[2] = {0xFF, 0xFF};
  bool full = false;
  bool two = false;
  bool blankTwo = false;
  if (const uint32_t code = InternalPresent(context, adapter, RecordKind::UsbAccess,
                                            kCalibrationRecord, nullptr, 3, full)) {
    return code;
  }
  if (const uint32_t code = InternalPresent(context, adapter, RecordKind::UsbAccess,
                                            kCalibrationRecord, nullptr, 2, two)) {
    return code;
  }
  if (const uint32_t code = InternalPresent(context, adapter, RecordKind::UsbAccess,
                                            kCalibrationRecord, blank, 2, blankTwo)) {
    return code;
  }
  // A three-byte record settles the matter, and so does a two-byte one with real values.
  // Calibration runs when there is neither, or when the two-byte record is blank.
  needed = !full && (!two || blankTwo);
  return 0;
}

// Runs the chip's calibration and keeps its result in the internal area.
uint32_t WriteCalibration(IoRequest* context, Adapter* adapter) {
  bool needed = false;
  if (const uint32_t code = CalibrationNeeded(context, adapter, needed)) {
    return code;
  }
  if (!needed) {
    return 0;
  }
  // The seed goes in before the start bit, so that it is in place when the engine begins.
  WriteRegWord(context, adapter, REG_PLA, kCalibrationSeed, kCalibrationSeedValue);
  ApplyRegisterChange(context, adapter,
                      {"PatchEfuse", REG_PLA, kCalibrationControl, 1, 0xFF, kCalibrationStart});
  bool done = false;
  // The wait comes before the read, so the first look is taken after 1 ms. A failed register read
  // counts as not done and uses up one poll instead of ending the loop.
  for (uint32_t poll = 0; poll < kCalibrationPolls && !done; ++poll) {
    DeviceWait(context, kCalibrationPollMs);
    uint8_t control = 0;
    done = ReadRegByte(context, adapter, REG_PLA, kCalibrationControl, control) != 0 &&
           (control & kCalibrationDone) != 0;
  }
  uint16_t value = 0;
  // The result register is read only after the done bit was seen, because the first half of the
  // condition decides alone when it was not.
  if (!done || ReadRegWord(context, adapter, REG_PLA, kCalibrationResult, value) == 0) {
    // Nothing is kept of a calibration that did not finish.
    Report(context, DBG_INFO, kColorRed, "#%d Efuse calibration not finished!!!\n",
           adapter->NicIndex);
    return PG_FAILED;
  }
  // A result of 0x1234 is stored as 0x34, 0x12, 0x03.
  const uint8_t record[3] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                             kCalibrationTag};
  return EfuseWriteUSB(context, adapter, kCalibrationRecord, 3, record, EFUSE_INTERNAL_AREA);
}

// A live main-area USB record of `address` holding `data` is burnt out.
uint32_t BurnOutLiveUsb(IoRequest* context, Adapter* adapter, uint16_t address, const uint8_t* data,
                        uint8_t length) {
  // The data decides whether anything is cleared at all: a record of this address with another
  // value is left alone. Once a match is found, clearing goes by kind and address only.
  bool present = false;
  if (const uint32_t code = EfuseRecordPresent(context, adapter, RecordKind::UsbAccess, address,
                                               data, length, present)) {
    return code;
  }
  if (!present) {
    return 0;
  }
  return ClearEfuseRecords(context, adapter, CLR_PARA_USB, address, false);
}

// The VID/PID the run configures, each word the configuration leaves out taken from the
// chip's identity registers.
bool CustomerExtraIds(IoRequest* context, Adapter* adapter) {
  // The run's target decides which configuration table counts as the configured identity.
  const bool efuse = (context->PgTarget & PG_TARGET_EFUSE) != 0;
  const UsbIdentity configured = UsbIdentityOf(
      *context, efuse ? EfuseCfgItems(context->Efuse) : EepromCfgItems(context->Eeprom));
  uint16_t vid = configured.vid.value_or(0);
  uint16_t pid = configured.pid.value_or(0);
  // The register is read only for a word the configuration lacks. A failed read answers false, so
  // the customer's fix-up is skipped and the run goes on without an error.
  if (!configured.vid && ReadRegWord(context, adapter, REG_USB, 0xC050, vid) == 0) {
    return false;
  }
  if (!configured.pid && ReadRegWord(context, adapter, REG_USB, 0xC052, pid) == 0) {
    return false;
  }
  return vid == kCustomerVid && pid == kCustomerPidExtra;
}

// The first failure ends the sequence. A calibration that does not finish therefore also holds
// back the internal records and the steps behind them.
uint32_t PatchIc7(IoRequest* context, Adapter* adapter) {
  if (const uint32_t code = WriteTrimBytes(context, adapter)) {
    return code;
  }
  if (const uint32_t code = WriteCalibration(context, adapter)) {
    return code;
  }
  for (const InternalRecord& r : kIc7InternalRecords) {
    if (const uint32_t code = WriteInternalRecord(context, adapter, r)) {
      return code;
    }
  }
  // The record for the hard reset goes into the internal area only when the run asks for that
  // reset, and only once.
  if (context->Flags.HardResetAfter != 0) {
    const uint8_t value = 0x02;
    bool present = false;
    if (const uint32_t code =
            InternalPresent(context, adapter, RecordKind::PlaAccess, 0xE814, &value, 1, present)) {
      return code;
    }
    if (!present) {
      if (const uint32_t code =
              EfuseWritePLA(context, adapter, 0xE814, 1, &value, EFUSE_INTERNAL_AREA)) {
        return code;
      }
    }
  }
  // Unlike the steps above, this one removes something from the main area: a USB record of 0xD81A
  // that holds 0x02.
  if (CustomerExtraIds(context, adapter)) {
    const uint8_t value = 0x02;
    return BurnOutLiveUsb(context, adapter, 0xD81A, &value, 1);
  }
  return 0;
}

// The two settings exclude each other: with /noburst a record of 0xB464 holding 0x01 has to go,
// otherwise one of 0xCFC0 holding two zero bytes. Nothing is written in their place here.
uint32_t PatchIc8(IoRequest* context, Adapter* adapter) {
  if (context->Flags.NoBurst != 0) {
    const uint8_t value = 0x01;
    return BurnOutLiveUsb(context, adapter, 0xB464, &value, 1);
  }
  const uint8_t value[2] = {0x00, 0x00};
  return BurnOutLiveUsb(context, adapter, 0xCFC0, value, 2);
}

// The RMA fix of the 3320 family in its internal area.
uint32_t PatchRma(IoRequest* context, Adapter* adapter) {
  bool first = false;
  bool second = false;
  if (const uint32_t code = InternalPresent(context, adapter, RecordKind::UsbAccess, kRmaFirst,
                                            kRmaFirstData, sizeof kRmaFirstData, first)) {
    return code;
  }
  if (const uint32_t code = InternalPresent(context, adapter, RecordKind::UsbAccess, kRmaSecond,
                                            kRmaSecondData, sizeof kRmaSecondData, second)) {
    return code;
  }
  // The two records are handled as a pair. If only one is found, both are written, and the room is
  // worked out for both.
  if (first && second) {
    return 0;
  }
  const uint32_t end = EfuseAreaEnd(context, adapter, EFUSE_INTERNAL_AREA);
  // An end beyond 0xFF gives no room; the subtraction would otherwise wrap around to a huge
  // unsigned value.
  const uint32_t room = end > 0xFF ? 0 : 0xFF - end;
  // IcCode 3 needs one byte more when the area ends at an even position. With an end of 0xF4 the
  // room is 11, enough for the 11 needed; with 0xF6 it is 9, too little for either chip.
  const uint32_t needed = kRmaRoom + (context->IcCode == 3 && end % 2 == 0 ? 1 : 0);
  // The room for both records is checked before the first is burnt, so a full area does not end up
  // with half of the fix.
  if (room < needed) {
    Report(context, DBG_INFO, kColorRed, " PG RMA issue Fail!!!\n");
    return E_PG_EFUSE_FULL;
  }
  if (const uint32_t code = EfuseWriteUSB(context, adapter, kRmaFirst, sizeof kRmaFirstData,
                                          kRmaFirstData, EFUSE_INTERNAL_AREA)) {
    return code;
  }
  return EfuseWriteUSB(context, adapter, kRmaSecond, sizeof kRmaSecondData, kRmaSecondData,
                       EFUSE_INTERNAL_AREA);
}

// An IcCode means something only together with its family, so the family is compared first. Chips
// without a case need no work here and return 0.
uint32_t PatchByChip(IoRequest* context, Adapter* adapter) {
  if (adapter->Family == FAMILY_3320 && (context->IcCode == 3 || context->IcCode == 4)) {
    return PatchRma(context, adapter);
  }
  if (adapter->Family != FAMILY_3330) {
    return 0;
  }
  if (context->IcCode == 7) {
    return PatchIc7(context, adapter);
  }
  if (context->IcCode == 8) {
    return PatchIc8(context, adapter);
  }
  return 0;
}

// The LAN records the new LAN configuration replaces, by the chip's LAN-configuration version.
uint32_t ClearLanRecords(IoRequest* context, Adapter* adapter) {
  // Versions 1 to 3 lose their LAN-disable and link-OK records; version 2 loses its LAN-wake
  // records too. With another version nothing is cleared.
  const uint8_t version = context->HwSuppLanCfgVer;
  if (version != 1 && version != 2 && version != 3) {
    return 0;
  }
  if (const uint32_t code = EfuseClearLanDisable(context, adapter)) {
    return code;
  }
  if (const uint32_t code = EfuseClearLinkOk(context, adapter)) {
    return code;
  }
  return version == 2 ? EfuseClearLanWake(context, adapter) : 0;
}

// The self-power sequence the CFG file turns off goes before the other is written.
uint32_t ClearSelfPower(IoRequest* context, Adapter* adapter) {
  // Each flag clears the records of the opposite setting, and both are looked at independently.
  if (context->SelfPowerOff != 0) {
    if (const uint32_t code = EfuseClearSelfPowerEnable(context, adapter)) {
      return code;
    }
  }
  return context->SelfPowerOn != 0 ? EfuseClearSelfPowerDisable(context, adapter) : 0;
}

}  // namespace

// Old records are cleared first, then the patch table is written, and the chip's own work comes
// last. Each step returns its failure at once, so the later ones do not run on an eFuse in an
// unexpected state.
uint32_t PatchEfuse(IoRequest* context, Adapter* adapter, bool lanCfg) {
  // This skips the clearing steps as well, not just the patch table.
  if (context->Flags.NoEfusePatch != 0) {
    Report(context, DBG_INFO, 0, "#%d Skip PatchEfuse...\n", adapter->NicIndex);
    return 0;
  }
  // Existing LAN records are cleared only when the caller is about to configure the LAN and there
  // are bits to set, so a run without /lancfg keeps them.
  if (lanCfg && context->LanCfgVal != 0) {
    if (const uint32_t code = ClearLanRecords(context, adapter)) {
      return code;
    }
  }
  if (adapter->Family == FAMILY_3320 && context->IcCode == 4) {
    if (const uint32_t code = ClearSelfPower(context, adapter)) {
      return code;
    }
  }
  if (context->Flags.ClrIf != 0) {
    if (const uint32_t code = EfuseClearUsbIf(context, adapter)) {
      return code;
    }
  }
  if (const uint32_t code = WrPatchToEfuse(context, adapter)) {
    return code;
  }
  return PatchByChip(context, adapter);
}
