/*
 * Decides which table patches an adapter needs and writes them to its EEPROM. Selection runs first
 * and leaves its answer in PatchSelected, which the write step only reads, so the two must run in
 * that order on the same request. Selection compares against the content image held in memory,
 * while writing looks up the end of content on the device itself. Sequences are appended as one
 * block and single records go through the USB record writer, which may replace an earlier copy.
 */
#include "patch/eeprom/eeprom_patch.h"

#include <algorithm>

#include "patch/autoload/record_layout.h"
#include "patch/autoload/record_space.h"
#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/eeprom/eeprom_access.h"
#include "patch/eeprom/eeprom_lan_clear.h"
#include "patch/eeprom/eeprom_patch_table.h"
#include "patch/eeprom/eeprom_record_writer.h"
#include "patch/eeprom/eeprom_seek.h"
#include "patch/eeprom/eeprom_stage.h"

namespace {

// Every record kind a patch may hold.
constexpr uint8_t kAllKinds = 2;

// The lambda keeps the raw `context` pointer, so the reader must not outlive the request. It
// returns 0 each time because it reads memory, not the device.
EepromByteReader ImageReader(const IoRequest* context) {
  return [context](uint16_t offset, uint8_t& value) {
    value = context->Eeprom.EepromImage[offset];
    return 0u;
  };
}

// Chooses `entry`, unless an eFuse run finds it in the content already. `noRoom`: the text
// of a copy found without room for the whole sequence (null: such a copy does not count).
uint32_t ChooseUnlessHeld(IoRequest* context, Adapter* adapter, size_t entry, const char* noRoom) {
  // Without the eFuse bit the entry is chosen with no lookup, so a plain EEPROM run writes the
  // patch again even when the content holds it.
  if ((context->PgTarget & PG_TARGET_EFUSE) != 0) {
    const EepromPatch& patch = EepromPatchOf(entry, context->IcCode);
    switch (HeldInContent(context, adapter, patch.bytes)) {
      case Held::kSame:
        return 0;
      case Held::kNoRoom:
        if (noRoom != nullptr) {
          Report(context, DBG_INFO, kColorRed, "%s", noRoom);
          return kWriterRefused;
        }
        break;
      case Held::kNo:
        break;
    }
  }
  context->Eeprom.PatchSelected[entry] = 1;
  return 0;
}

// Appends all the records in one write instead of using the record writers, which could replace an
// earlier record of the same address and so break up the sequence. The end is read from the device
// on each call, so a second sequence lands behind the first: 74 bytes placed at 13 move the next
// end to 87. Room is checked for the whole length first, so a sequence that does not fit is not
// begun.
uint32_t AppendSequence(IoRequest* context, Adapter* adapter, size_t entry,
                        const EepromPatch& patch) {
  const EepromTable& eeprom = context->Eeprom;
  const uint32_t end = EepromEndOfContent(context, adapter, EepromDeviceReader(context, adapter));
  const auto length = static_cast<uint32_t>(patch.bytes.size());
  if (!RecordFits(end, length, eeprom.EepromLimit)) {
    Report(context, DBG_TRACE, 0, "Full fail 1 !!! %lx, %x, %lx, %x, %x\n",
           static_cast<unsigned long>(end), eeprom.EepromLimit, static_cast<unsigned long>(length),
           static_cast<unsigned>(entry), static_cast<unsigned>(context->IcCode));
    return E_PG_EEPROM_FULL;
  }
  if (EepromWriteBytes(context, adapter, end, patch.bytes) != 0) {
    return E_PG_EEPROM_WRITE;
  }
  return 0;
}

// Takes the record apart and lets EepromWriteUSB build it again, which gives it that writer's
// overwrite-or-append placement. The bytes 41 CF CC A9 45 become address 0xCFCC with the two data
// bytes A9 45. Another record kind is refused.
uint32_t WriteSingleRecord(IoRequest* context, Adapter* adapter, const EepromPatch& patch) {
  const std::optional<DecodedRecord> record = DecodeRecord(patch.bytes, kAllKinds);
  if (!record || record->kind != RecordKind::UsbAccess) {
    return kWriterRefused;
  }
  return EepromWriteUSB(context, adapter, static_cast<uint16_t>(record->address),
                        record->dataLength, record->data.data());
}

}  // namespace

Held HeldInContent(IoRequest* context, Adapter* adapter, std::span<const uint8_t> bytes) {
  const EepromTable& eeprom = context->Eeprom;
  const std::optional<DecodedRecord> first = DecodeRecord(bytes, kAllKinds);
  if (!first) {
    return Held::kNo;
  }
  const EepromByteReader read = ImageReader(context);
  const uint32_t end = EepromEndOfContent(context, adapter, read);
  const uint32_t at =
      EepromSeekGphyUphyAndEndOfOtp(context, adapter, first->kind, first->address, nullptr,
                                    first->dataLength, eeprom.EepromSkipByte, read);
  // The seek matches the first record only by kind, address and data length; a position at or past
  // the end means no match.
  if (at >= end) {
    return Held::kNo;
  }
  // Room is tested before the bytes are compared, so the comparison stays below EepromLimit. A
  // 473-byte sequence found at 408 would end at 881 and gives kNoRoom on a 512-byte part.
  if (at + bytes.size() > eeprom.EepromLimit) {
    return Held::kNoRoom;
  }
  const auto held = eeprom.EepromImage.begin() + at;
  return std::equal(bytes.begin(), bytes.end(), held) ? Held::kSame : Held::kNo;
}

uint32_t SelectEepromPatches(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "SelectEepromPatches");
  context->Eeprom.PatchSelected.fill(0);
  const bool forceSuperSpeed = context->Flags.WrEepFss != 0;
  switch (context->IcCode) {
    case 4:
      // The two self-power options are tested separately, so both entries can be marked, and
      // neither is looked up in the content.
      if (context->SelfPowerOn != 0) {
        context->Eeprom.PatchSelected[kPatchSelfPowerOn] = 1;
      }
      if (context->SelfPowerOff != 0) {
        context->Eeprom.PatchSelected[kPatchSelfPowerOff] = 1;
      }
      return context->HwSuppUsbAccess != 0
                 ? ChooseUnlessHeld(context, adapter, kPatchHid, " Set HID failed!!!\n")
                 : 0;
    case 8:
    case 9:
      return forceSuperSpeed ? ChooseUnlessHeld(context, adapter, kPatchForceSuperSpeed,
                                                " Set Force Super Speed failed!!!\n")
                             : 0;
    case 10:
    case 11:
      return forceSuperSpeed ? ChooseUnlessHeld(context, adapter, kPatchUsbCfcc, nullptr) : 0;
    default:
      return 0;
  }
}

uint32_t WrPatchToEeprom(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "WrPatchToEeprom");
  for (size_t entry = 0; entry < kEepromPatchCount; ++entry) {
    if (context->Eeprom.PatchSelected[entry] == 0) {
      continue;
    }
    const EepromPatch& patch = EepromPatchOf(entry, context->IcCode);
    if (patch.traceName != nullptr) {
      Report(context, DBG_TRACE, 0, "%s", patch.traceName);
    }
    const uint32_t result = patch.sequence ? AppendSequence(context, adapter, entry, patch)
                                           : WriteSingleRecord(context, adapter, patch);
    // The first failure ends the loop; entries written before it stay in the EEPROM. The end is
    // looked up again because it may have moved since the loop began.
    if (result != 0) {
      const uint32_t end =
          EepromEndOfContent(context, adapter, EepromDeviceReader(context, adapter));
      Report(context, DBG_INFO, kColorRed, "Write Patch to EEPROM fail!!! %lx, %x, %lx\n",
             static_cast<unsigned long>(result), end,
             static_cast<unsigned long>(context->Eeprom.EepromLimit));
      return result;
    }
  }
  return 0;
}

uint32_t PatchEeprom(IoRequest* context, Adapter* adapter, bool clearLanConfig) {
  OpTrace trace(context, adapter, "PatchEeprom");
  if (clearLanConfig && context->LanCfgVal != 0) {
    // A nonzero code from the clearing returns here, before a patch is written.
    if (const uint32_t code = EepromClearLanCfg(context, adapter)) {
      return code;
    }
  }
  return WrPatchToEeprom(context, adapter);
}
