/*
 * Runs one command on an adapter's eFuse from start to finish. ProgramEfuse notes where the
 * content ends, prepares the item tables, hands over to the command and then seeks the end again;
 * growth between the two seeks is what counts as a write and leads to the version record and the
 * write counter. A /w is refused as early as possible, since a burn cannot be undone, and goes on
 * to the CFG write-back and the EEPROM or register follow-up. The tables in context->Efuse carry
 * the state between the steps, and the first failure stays the result while the closing steps
 * still run.
 */
#include "patch/flows/efuse_flow.h"

#include <algorithm>

#include "patch/autoload/cfg_write_back.h"
#include "patch/autoload/changed_items.h"
#include "patch/autoload/mac_sources.h"
#include "patch/autoload/version_record.h"
#include "patch/base/command_codes.h"
#include "patch/base/efuse_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/config_gates.h"
#include "patch/device/guarded_access.h"
#include "patch/device/led.h"
#include "patch/device/nic_mac_address.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_cfg_reader.h"
#include "patch/efuse/efuse_cfg_writer.h"
#include "patch/efuse/efuse_conflict.h"
#include "patch/efuse/efuse_device_reader.h"
#include "patch/efuse/efuse_display.h"
#include "patch/efuse/efuse_dword_access.h"
#include "patch/efuse/efuse_housekeeping.h"
#include "patch/efuse/efuse_lan_clear.h"
#include "patch/efuse/efuse_nic_items.h"
#include "patch/efuse/efuse_patch_table.h"
#include "patch/efuse/efuse_presence.h"
#include "patch/efuse/efuse_record_write.h"
#include "patch/efuse/efuse_seek.h"
#include "patch/efuse/efuse_writers.h"
#include "patch/flows/eeprom_after_efuse.h"
#include "patch/flows/eeprom_efuse_compare.h"
#include "patch/flows/eeprom_type_patch.h"
#include "patch/flows/efuse_commands.h"
#include "patch/flows/efuse_from_eeprom.h"

namespace {

constexpr uint16_t kRegisterCheck = 0xE81C;

// Commands that work on the raw content and need neither the items nor the content check.
bool RawContentCommand(int32_t command) {
  // ProgramEfuse skips PrepareContent for these, so they still work on content that fails to parse
  // or has stray bytes behind its end.
  return command == CMD_CONTENT_BYTE || command == CMD_DUMP_MAP || command == CMD_DUMP_BIN ||
         command == CMD_DUMP || command == CMD_CLEAR_PARA;
}

bool Sptool(const IoRequest* context) {
  return context->Flags.Sptool != 0;
}

// The eFuse content parsed into the NIC item table.
uint32_t ParseEfuseItems(IoRequest* context, Adapter* adapter) {
  return SetEFuseTableFromNic(context, adapter);
}

// A missing, invalid or empty item counts as off. Only the first byte decides: data 00 01 is off,
// 01 00 is on.
bool CfgOn(IoRequest* context, ItemId id) {
  const ConfigItem* item = FindItem(EfuseCfgItems(context->Efuse), id);
  return item != nullptr && item->Valid != 0 && item->DataLength > 0 && item->Data[0] != 0;
}

// The VID/PID pair the configuration asks for, or else the one the eFuse holds.
bool CustomerIds(IoRequest* context) {
  const bool mailbox = context->UsbIdViaMailbox != 0;
  // The configuration comes first, and the first table holding a complete valid pair decides, even
  // when the answer is no. A VID in one table is not combined with a PID from the other.
  for (const ItemTable table : {EfuseCfgItems(context->Efuse), EfuseNicItems(context->Efuse)}) {
    const ConfigItem* vid = FindItem(table, ItemId::Vid);
    // With the mailbox both IDs sit in the Vid item, the PID in bytes 2 and 3. Data 34 12 78 56
    // gives VID 0x1234 and PID 0x5678, low byte first.
    const ConfigItem* pid = FindItem(table, mailbox ? ItemId::Vid : ItemId::Pid);
    if (vid == nullptr || vid->Valid == 0 || pid == nullptr || pid->Valid == 0) {
      continue;
    }
    const size_t at = mailbox ? 2 : 0;
    const auto vidValue = static_cast<uint16_t>(vid->Data[0] | vid->Data[1] << 8);
    const auto pidValue = static_cast<uint16_t>(pid->Data[at] | pid->Data[at + 1] << 8);
    return vidValue == kCustomerVid && IsCustomerPid(pidValue);
  }
  return false;
}

// Needs the configuration tables filled, and the NIC table too, because CustomerIds falls back on
// it.
EfusePatchInputs PatchInputsFromCfg(IoRequest* context) {
  EfusePatchInputs inputs{};
  inputs.eepromTypeStrapPending = context->Eeprom.EepromTypeStrapPending != 0;
  inputs.spiFlashEnabled = CfgOn(context, ItemId::SpiFlashEn);
  inputs.ecmFlowControl = CfgOn(context, ItemId::EcmFlowCtrl);
  inputs.noRemoteWakeup = CfgOn(context, ItemId::NoRemoteWakeup);
  inputs.selfPowerOn = context->SelfPowerOn != 0;
  inputs.selfPowerOff = context->SelfPowerOff != 0;
  inputs.customerIdsConfigured = CustomerIds(context);
  return inputs;
}

// The configuration to write: from the EEPROM's content (/effreep) or the CFG file, then the
// patches it needs.
uint32_t ReadConfiguration(IoRequest* context, Adapter* adapter) {
  const uint32_t read = context->Flags.EfuseFromEeprom != 0
                            ? SetEFuseTableFromEeprom(context, adapter)
                            : SetEFuseTableFromCfg(context, adapter);
  if (read != 0) {
    return read;
  }
  // Comes after the read because the patch inputs are taken from the items just read.
  return SetEfusePatchTable(context, adapter, PatchInputsFromCfg(context));
}

// Step 4 of the flow: items, the /w preparation and the content check.
uint32_t PrepareContent(IoRequest* context, Adapter* adapter) {
  InitEfuseItemTables(context);
  // The NIC items are needed by the later steps: the customer ID lookup falls back on them and
  // MarkChangedItems compares the configuration with them.
  if (const uint32_t code = ParseEfuseItems(context, adapter)) {
    return code;
  }
  if (context->Command == CMD_WRITE) {
    // Needs all three: the family, the flag and a type that was given. A failure ends the
    // preparation before the configuration is read.
    if (adapter->Family == FAMILY_3330 && context->Flags.WrEepFss != 0 &&
        context->Eeprom.EepromTypeGiven != 0) {
      if (const uint32_t code = PatchEepromType(context, adapter)) {
        return code;
      }
    }
    const uint32_t code =
        Sptool(context) ? SetSptoolPatches(context, adapter) : ReadConfiguration(context, adapter);
    if (code != 0) {
      return code;
    }
    // Everything that can refuse the CFG, before the first burn: a refusal leaves the eFuse
    // as it was.
    MarkChangedItems(*context, EfuseCfgItems(context->Efuse), EfuseNicItems(context->Efuse));
    if (const uint32_t refused = CheckCfgForEfuse(context, adapter)) {
      return refused;
    }
  }
  // Runs for reading commands as well, not only for /w. In the /w case it comes after the
  // configuration was accepted, so a refused CFG does not get as far as burning out stray bytes.
  if (const uint32_t code = CheckNICEfuseContent(context, adapter)) {
    // Only noted here. ProgramEfuse still calls Housekeeping after this failure, and that writes
    // the status to the NIC.
    context->Efuse.EfuseIoErr |= EFUSE_IO_ERR_PRE_READ;
    return code;
  }
  return 0;
}

// The tool's version record, once per eFuse and tool version.
uint32_t WriteVersionRecord(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "Write Efuse PG Version...\n");
  const uint16_t reg = context->RegMap[8];
  bool present = false;
  // A failed lookup returns instead of counting as absent; otherwise an unreadable eFuse could get
  // the same record a second time. When the record is found, nothing is burnt.
  if (const uint32_t code =
          EfuseRecordPresent(context, adapter, RecordKind::PlaAccess, reg,
                             kVersionRecordData.data(), kVersionRecordDataBytes, present)) {
    Report(context, DBG_INFO, kColorRed, "Write EFuse PG Version Fail.\n");
    return code;
  }
  if (present) {
    return 0;
  }
  const uint32_t code = EfuseWritePLA(context, adapter, reg, kVersionRecordDataBytes,
                                      kVersionRecordData.data(), EFUSE_MAIN_AREA);
  if (code != 0) {
    Report(context, DBG_INFO, kColorRed, "Write EFuse PG Version Fail.\n");
  }
  return code;
}

// The CFG write-back of a /w from a CFG file, at most once per run.
void WriteBackNow(IoRequest* context, const Adapter* adapter, CfgWriteBackOnce& back) {
  WriteBackCfgFilesOnce(context, adapter, back, EfuseCfgItems(context->Efuse));
}

// Step 10 for /w: the CFG write-back (the eFuse holds what the CFG gave), then the EEPROM
// follow-up, or the live registers. A write-back that failed fails the run, but what was
// burnt still gets its patch registers.
uint32_t AfterWrite(IoRequest* context, Adapter* adapter, CfgWriteBackOnce& back) {
  WriteBackNow(context, adapter, back);
  uint32_t result = 0;
  // Two ways to finish: an adapter whose EEPROM is supported and present gets the EEPROM
  // follow-up, any other gets its patches written to the live registers.
  if (context->Eeprom.HwSuppEeprom > 0 && context->Eeprom.Present != 0) {
    result = EepromFollowUpAfterEfuseWrite(context, adapter);
  } else {
    // Housekeeping has already closed the configuration access, so it is opened again around the
    // register writes.
    PLAConfigEnable(context, adapter);
    if (back.due) {
      UpdateNicMacAddress(context, adapter);
    }
    result = WrPatchToRegister(context, adapter);
    PLAConfigDisable(context, adapter);
  }
  // A failure of the follow-up hides one of the write-back; the write-back's code is returned only
  // when the follow-up succeeded.
  return result != 0 ? result : back.result;
}

// Only sets a flag. A successful /w or node ID command asks for the restart even when the content
// did not grow. Other commands need growth, and the GPHY and UPHY record commands do not ask even
// then.
void RequestRestart(IoRequest* context, bool wrote) {
  const int32_t command = context->Command;
  const bool phyOnly = command == CMD_WRITE_GPHY || command == CMD_WRITE_UPHY;
  if (context->Flags.Na != 0 || context->AutoloadResetEnabled == 0) {
    return;
  }
  if ((wrote && !phyOnly) || command == CMD_WRITE || command == CMD_NODE_ID) {
    context->SwAutoloadPending = 1;
  }
}

void RegisterCheck(IoRequest* context, Adapter* adapter) {
  uint8_t value = 0;
  if (ReadRegByte(context, adapter, REG_PLA, kRegisterCheck, value) == 0 || value == 0) {
    Report(context, DBG_INFO, 0, "EF Register Test\n");
  }
}

// Reports on the whole run, so it comes last. The LED blinks only after a failure.
void FinalLine(IoRequest* context, Adapter* adapter, uint32_t result) {
  if (result != 0) {
    if (Sptool(context)) {
      Report(context, DBG_NOTICE, kColorRed, "Patch Failed!!!\n");
    } else {
      Report(context, DBG_INFO, kColorRed, "PG EFuse is Failed!!!\n");
    }
    BlinkLED(context, adapter);
    return;
  }
  if (Sptool(context)) {
    Report(context, DBG_NOTICE, kColorYellow, "Patch OK!!!\n");
  } else {
    Report(context, DBG_INFO, kColorYellow, "PG EFuse is Successful!!!\n");
  }
}

// The end of the main area's content. A read failing in the seek would pass for content
// running to the end of the area, as if the run had written (a counter bit burnt for nothing,
// a version record for nothing or left out): the failure is returned instead.
uint32_t MainAreaEnd(IoRequest* context, Adapter* adapter, uint32_t& end) {
  uint32_t failed = 0;
  const EfuseByteReader device = EfuseDeviceReader(context, adapter);
  // The seek hands back only a position, so this wrapper keeps the error on the side. The first
  // code wins: reads giving 0, 5, 7 return 5.
  const EfuseByteReader read = [&device, &failed](uint16_t position, uint8_t& value) {
    const uint32_t code = device(position, value);
    failed = failed != 0 ? failed : code;
    return code;
  };
  // `end` is set even when a read failed, so a caller has to look at the returned code before
  // trusting it.
  end = EfuseSeekGphyUphyAndEndOfOtp(
      context, adapter, RecordKind::EndOfAutoload, 0, nullptr, 1, false,
      static_cast<uint16_t>(EfuseWriteStart(context, EFUSE_MAIN_AREA)), read);
  return failed;
}

// Steps 8 and 9: the write counter, the remaining room and the error status. 0 or the failed
// read of the end of content.
uint32_t Housekeeping(IoRequest* context, Adapter* adapter) {
  uint32_t end = 0;
  // Sought again here because the version record may have moved the end since ProgramEfuse last
  // looked.
  const uint32_t unreadable = MainAreaEnd(context, adapter, end);
  // Counts a run only when the content grew and the end could be read: from 120 to 132 is counted,
  // 120 to 120 is not.
  if (unreadable == 0 && end > context->Efuse.EfuseLastEndByte) {
    CountEfuseWritingNum(context, adapter);
  }
  const uint32_t limit = context->Efuse.EfuseAutoloadEnd;
  // Shown as 0 when the end lies past the limit, where the unsigned difference would wrap. With a
  // limit of 400, an end of 380 leaves 20 bytes.
  Report(context, DBG_INFO, 0, "EFuse Remain %d Bytes!!!\n",
         end > limit ? 0 : static_cast<int>(limit - end));
  // Errors gathered in the earlier steps are written before the status is shown. This happens for
  // failed runs too.
  if (context->Efuse.EfuseIoErr != 0) {
    WrEfuseIoErrToNic(context, adapter);
  }
  ShowEfuseIoErr(context, adapter);
  ShowEfuseWriteCount(context, adapter);
  // Closes what ProgramEfuse opened; a later step that needs the access has to open it itself.
  PLAConfigDisable(context, adapter);
  return unreadable;
}

}  // namespace

// The order matters: first end, preparation, command, second end, version record, housekeeping,
// follow-up. Steps that burn on behalf of the run depend on `result` being 0, while the closing
// steps run after a failure as well.
uint32_t ProgramEfuse(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_INFO, 0, "--- Program Efuse --- \n");
  // Leaves before the configuration access is opened, so there is nothing to close; the final line
  // is skipped too.
  if (context->HwSuppOtpVer == 0) {
    return E_PG_EFUSE_NOT_SUPPORT;
  }
  EfuseTable& efuse = context->Efuse;
  // Cleared for each run: a leftover NodeIdWritten would start the write-back below without a node
  // ID having been burnt.
  efuse.EfusePatchTable = {};
  efuse.NodeIdWritten = 0;
  PLAConfigEnable(context, adapter);
  ShowEfuseIoErr(context, adapter);
  ShowEfuseWriteCount(context, adapter);
  efuse.EfuseLastEndByte = 0;  // the first seek walks from the start of the main area
  uint32_t lastEnd = 0;
  uint32_t result = MainAreaEnd(context, adapter, lastEnd);
  efuse.EfuseLastEndByte = lastEnd;

  if (result == 0 && !RawContentCommand(context->Command)) {
    result = PrepareContent(context, adapter);
  }
  // Not tied to a command: it applies to the raw ones as well, and its failure keeps the command
  // from running.
  if (result == 0 && context->HwSuppInvalidCmdPatch != 0) {
    result = WrEfuseInvalidCmdPatch(context, adapter);
    if (result != 0) {
      Report(context, DBG_INFO, kColorRed, "Efuse Patch Inv Fail!!!\n");
    }
  }
  CfgWriteBackOnce back;
  // A configuration taken from the EEPROM has no CFG file behind it to update.
  back.due = context->Command == CMD_WRITE && context->Flags.EfuseFromEeprom == 0;
  if (result == 0) {
    result = RunEfuseCommand(context, adapter);
  }
  // Does not look at `result`: a node ID that was burnt is used up even when a later step of the
  // command failed.
  if (efuse.NodeIdWritten != 0) {
    WriteBackNow(context, adapter, back);
  }
  uint32_t end = 0;
  const uint32_t unreadable = MainAreaEnd(context, adapter, end);
  // An end found through a failed read could look like growth, so it does not count as a write.
  // The value is fixed before the version record, whose own bytes therefore do not enter into it.
  const bool wrote = unreadable == 0 && end > efuse.EfuseLastEndByte;
  result = result != 0 ? result : unreadable;
  if (result == 0 && wrote) {
    result = WriteVersionRecord(context, adapter);
  }
  // Runs whatever happened before, because the counter, the error status and the closing of the
  // access are also due after a failure. Its code is taken only if there was no earlier one.
  const uint32_t kept = Housekeeping(context, adapter);
  result = result != 0 ? result : kept;
  // Has to follow Housekeeping, which closes the access that the register path opens anew.
  if (result == 0 && context->Command == CMD_WRITE) {
    result = AfterWrite(context, adapter, back);
  }
  if (result == 0 && context->Command == CMD_COMPARE_EFUSE_EEPROM) {
    result = CompareEepromAndEfuse(context, adapter);
  }
  if (result == 0) {
    RequestRestart(context, wrote);
  }
  RegisterCheck(context, adapter);
  FinalLine(context, adapter, result);
  return result;
}

uint32_t RunEfuseWrite(IoRequest* context, Adapter* adapter) {
  // Clearing comes before the parse, so the comparison and the estimate below work from the items
  // as they are after it.
  if (context->LanCfgClrVal != 0) {
    if (const uint32_t code = EfuseClearLanCfgProc(context, adapter, context->LanCfgClrVal)) {
      return code;
    }
  }
  if (const uint32_t code = ParseEfuseItems(context, adapter)) {
    return code;
  }
  const uint32_t changed =
      CountChangedItems(context, EfuseCfgItems(context->Efuse), EfuseNicItems(context->Efuse));
  const uint32_t estimate = EstimateEfuseBytes(context, adapter);
  const uint32_t limit = context->Efuse.EfuseAutoloadEnd;
  const uint32_t start = context->Efuse.EfuseLastEndByte;
  // The first test guards the subtraction: with a limit of 100 and a start of 110, the unsigned
  // difference would wrap to a huge number and pass as room. Nothing of the patches or the
  // configuration has been burnt yet.
  if (start > limit || limit - start < estimate) {
    ConsolePrint(context, DBG_INFO, kColorRed, "Efuse does not have enough space to PG.\n");
    LogPrint(context, DBG_INFO, context->LogFile, "Efuse does not have enough space to PG\n");
    return E_PG_EFUSE_FULL;
  }
  // Patches are burnt even when no item changed; `changed` only decides about the configuration
  // below.
  if (const uint32_t code = PatchEfuse(context, adapter, false)) {
    return code;
  }
  if (changed != 0) {
    // Conflicts are cleared before the new records go in, and a failure here keeps the
    // configuration from being written.
    if (const uint32_t code = ClearEfuseConflict(context, adapter)) {
      return code;
    }
    if (const uint32_t code = WriteCfgToEfuse(context, adapter)) {
      return code;
    }
  } else {
    Report(context, DBG_INFO, 0, "No Item Need To Be Modified!!!\n");
  }
  // Parsed once more so that the items shown are those the eFuse now holds. A failure becomes
  // E_PG_EFUSE_CONFIG, whatever the parser returned.
  if (ParseEfuseItems(context, adapter) != 0) {
    return E_PG_EFUSE_CONFIG;
  }
  return ShowEfuseItems(context, adapter);
}

uint32_t LoadEFuse(IoRequest* context, Adapter* adapter) {
  // The name may be null, and a null pointer must not reach %s.
  Report(context, DBG_INFO, 0, "Load EFuse content from %s\n",
         context->MapFileName != nullptr ? context->MapFileName : "");
  if (const uint32_t code = GetInfoFromMap(context, adapter)) {
    return code;
  }
  return LoadEfuseImage(context, adapter, context->Efuse.EfuseMapEndOfAutoload);
}

// Burns EfuseImage, where a byte's index is also its eFuse offset, from EfuseHideByte up to
// `endOfAutoload`. The alignment and blank checks come first, so a refusal leaves the eFuse
// unburnt.
uint32_t LoadEfuseImage(IoRequest* context, Adapter* adapter, uint32_t endOfAutoload) {
  const EfuseTable& efuse = context->Efuse;
  const bool dword = efuse.EfuseDwordAccess != 0;
  // Each dword burn covers four bytes: an end of 0x102 would make the last one, at 0x100, reach
  // two bytes past it.
  if (dword && endOfAutoload % 4 != 0) {
    Report(context, DBG_INFO, kColorRed,
           "#%d Efuse not DWORD Alignment!!! EfuseMapEndOfAutoload = %x\n", adapter->NicIndex,
           endOfAutoload);
    return E_PG_EFUSE_NOT_DW_ALIGN;
  }
  const uint32_t blankEnd = context->HwSuppOtpVer < 2 ? 0xC0 : 0x1D0;
  for (uint32_t position = efuse.EfuseHideByte; position < blankEnd; ++position) {
    uint8_t value = 0;
    if (const uint32_t code = EFuseRead(context, adapter, static_cast<uint16_t>(position), value)) {
      return code;
    }
    // A single burnt byte refuses the load, since bits already cleared cannot be set again to
    // match the image.
    if (value != 0xFF) {
      Report(context, DBG_INFO, kColorRed, "Error: EFUSE not empty !!! offset = %x, data = %x\n",
             position, value);
      Report(context, DBG_INFO, kColorRed, "Not support load from file !!!\n");
      return E_PG_EFUSE_NOT_EMPTY;
    }
  }
  const uint32_t end = std::min<uint32_t>(endOfAutoload, kEfuseMaxBytes);
  const uint32_t step = dword ? 4 : 1;
  uint32_t result = 0;
  uint32_t position = efuse.EfuseHideByte;
  for (; position < end && result == 0; position += step) {
    const uint8_t* bytes = efuse.EfuseImage.data() + position;
    if (dword) {
      Report(context, DBG_TRACE, 0, "offset = %x\n", position);
      // Low byte first: 11 22 33 44 becomes 0x44332211. The top byte is made unsigned before its
      // shift, because 0x80 or more shifted by 24 does not fit a signed int.
      const uint32_t value =
          bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
      result = EFuseWriteDword(context, adapter, static_cast<uint16_t>(position), value);
    } else if (bytes[0] != 0xFF) {
      // Bytes of 0xFF are skipped, as a blank cell already holds that value.
      result = EFuseWrite(context, adapter, static_cast<uint16_t>(position), bytes[0]);
    }
  }
  // `position` moves on after a failed burn too, so a failure on the last step leaves it at `end`;
  // `result` has to be tested as well.
  if (result != 0 || position < end) {
    Report(context, DBG_INFO, kColorRed, "Write EFUSE Failed !!!\n");
    if (result == 0) {
      result = E_PG_EFUSE_WRITE;
    }
    return result;
  }
  return 0;
}
