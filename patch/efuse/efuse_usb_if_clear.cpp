#include "patch/efuse/efuse_usb_if_clear.h"

#include <initializer_list>
#include <span>

#include "patch/autoload/record_kind.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/guarded_access.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_clear_para.h"
#include "patch/efuse/efuse_patch_sequences.h"
#include "patch/efuse/efuse_presence.h"

namespace {

// One single-register patch: voided (every record of its kind at its address) when a record
// with exactly its value is present.
struct PatchRecord {
  RecordKind kind;
  uint16_t address;
  uint8_t length;
  uint8_t data[2];  // as stored: GPHY values little-endian
};

constexpr PatchRecord kGphyBc06{RecordKind::GphyAccess, 0xBC06, 2, {0xD0, 0x01}};
constexpr PatchRecord kUsbD41a{RecordKind::UsbAccess, 0xD41A, 1, {0x32}};
constexpr PatchRecord kUsbC0bc{RecordKind::UsbAccess, 0xC0BC, 1, {0x06}};
constexpr PatchRecord kUsbC0c9{RecordKind::UsbAccess, 0xC0C9, 1, {0x00}};
constexpr PatchRecord kGphyA400{RecordKind::GphyAccess, 0xA400, 2, {0x00, 0x18}};
constexpr PatchRecord kUsbD26c{RecordKind::UsbAccess, 0xD26C, 2, {0x10, 0x03}};
constexpr PatchRecord kUsbCfcd{RecordKind::UsbAccess, 0xCFCD, 1, {0x49}};
constexpr PatchRecord kUsbC09e{RecordKind::UsbAccess, 0xC09E, 1, {0x0B}};

constexpr uint16_t kForceSuperSpeedReg = 0xCFEF;
constexpr uint8_t kForceSuperSpeedBit = 0x08;

struct SequenceTexts {
  const char* skip;  // console form; the log form has no leading blank
  const char* clear;
};

constexpr SequenceTexts kBcdTexts{" Skip clearing USB IF exchange USB_BCD\n",
                                  " Clear USB IF exchange USB_BCD\n"};
constexpr SequenceTexts kTypeCTexts{" Skip clearing USB IF Usb Type C Compliance patch\n",
                                    " Clear USB IF Usb Type C Compliance patch\n"};

uint32_t ClearKind(RecordKind kind) {
  switch (kind) {
    case RecordKind::PlaAccess:
      return CLR_PARA_PLA;
    case RecordKind::GphyAccess:
      return CLR_PARA_GPHY;
    default:
      return CLR_PARA_USB;
  }
}

uint32_t ClearIfPresent(IoRequest* context, Adapter* adapter, const PatchRecord& record) {
  bool present = false;
  if (const uint32_t code = EfuseRecordPresent(context, adapter, record.kind, record.address,
                                               record.data, record.length, present)) {
    return code;
  }
  if (!present) {
    return 0;
  }
  if (ClearEfuseRecords(context, adapter, ClearKind(record.kind), record.address, false) != 0) {
    return E_PG_EFUSE_CLEAR_PARA;
  }
  return 0;
}

uint32_t ClearEachIfPresent(IoRequest* context, Adapter* adapter,
                            std::initializer_list<PatchRecord> records) {
  for (const PatchRecord& record : records) {
    if (const uint32_t code = ClearIfPresent(context, adapter, record)) {
      return code;
    }
  }
  return 0;
}

// Console copy in dark yellow with its leading blank, log copy without it.
void SkipNotice(IoRequest* context, const char* text) {
  ConsolePrint(context, DBG_INFO, kColorDarkYellow, "%s", text);
  LogPrint(context, DBG_INFO, context->LogFile, "%s", text + 1);
}

void ClearNotice(IoRequest* context, const char* text) {
  ConsolePrint(context, DBG_INFO, 0, "%s", text);
  LogPrint(context, DBG_INFO, context->LogFile, "%s", text + 1);
}

// Burns the whole sequence to 0x00 when it is there byte for byte; a sequence without room
// behind its first record is announced and left; one that differs is left silently.
uint32_t ClearSequence(IoRequest* context, Adapter* adapter, PatchSequence which,
                       const SequenceTexts& texts) {
  const std::span<const uint8_t> sequence = PatchSequenceBytes(which);
  uint32_t position = 0;
  SequenceMatch match = SequenceMatch::kAbsent;
  if (const uint32_t code = FindEfuseSequence(context, adapter, sequence, match, position)) {
    return code;
  }
  switch (match) {
    case SequenceMatch::kAbsent:
    case SequenceMatch::kDiffers:
      return 0;
    case SequenceMatch::kNoRoom:
      SkipNotice(context, texts.skip);
      return 0;
    case SequenceMatch::kPresent:
      break;
  }
  ClearNotice(context, texts.clear);
  for (size_t k = 0; k < sequence.size(); ++k) {
    if (const uint32_t code =
            EFuseWrite(context, adapter, static_cast<uint16_t>(position + k), 0x00)) {
      return code;
    }
  }
  return 0;
}

uint32_t ClearIc8(IoRequest* context, Adapter* adapter) {
  if (const uint32_t code =
          ClearEachIfPresent(context, adapter, {kGphyBc06, kUsbD41a, kUsbC0bc, kUsbC0c9})) {
    return code;
  }
  return context->Flags.IfTypeC != 0
             ? ClearSequence(context, adapter, PatchSequence::kTypeCIc8, kTypeCTexts)
             : 0;
}

uint32_t ClearIc9(IoRequest* context, Adapter* adapter) {
  if (const uint32_t code = ClearIfPresent(context, adapter, kGphyA400)) {
    return code;
  }
  if (const uint32_t code =
          ClearSequence(context, adapter, PatchSequence::kUsbBcdExchange, kBcdTexts)) {
    return code;
  }
  if (const uint32_t code = ClearIfPresent(context, adapter, kUsbC0c9)) {
    return code;
  }
  return context->Flags.IfTypeC != 0
             ? ClearSequence(context, adapter, PatchSequence::kTypeCIc9, kTypeCTexts)
             : 0;
}

// The force-super-speed record holds the register's live value with the force bit set, so
// the value to look for comes from the chip. Without that value nothing can be confirmed, and
// the removal stops rather than void a record on a guess.
uint32_t ClearIc13Or14(IoRequest* context, Adapter* adapter) {
  if (const uint32_t code = ClearIfPresent(context, adapter, kUsbCfcd)) {
    return code;
  }
  uint8_t live = 0;
  if (ReadRegByte(context, adapter, REG_USB, kForceSuperSpeedReg, live) == 0) {
    return E_PG_EFUSE_CLEAR_PARA;
  }
  const PatchRecord forced{RecordKind::UsbAccess,
                           kForceSuperSpeedReg,
                           1,
                           {static_cast<uint8_t>(live | kForceSuperSpeedBit)}};
  return ClearEachIfPresent(context, adapter, {forced, kUsbC09e});
}

uint32_t ClearByChip(IoRequest* context, Adapter* adapter) {
  switch (context->IcCode) {
    case 8:
      return ClearIc8(context, adapter);
    case 9:
      return ClearIc9(context, adapter);
    case 10:
    case 11:
      return ClearEachIfPresent(context, adapter, {kUsbD26c, kUsbC0c9});
    case 13:
    case 14:
      return ClearIc13Or14(context, adapter);
    default:
      return 0;
  }
}

}  // namespace

uint32_t EfuseClearUsbIf(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_INFO, 0, "Efuse Clear USB-IF\n");
  const uint32_t code = ClearByChip(context, adapter);
  if (code != 0) {
    Report(context, DBG_INFO, kColorRed, "Efuse clear USB-IF failed!!!\n");
  }
  return code;
}
