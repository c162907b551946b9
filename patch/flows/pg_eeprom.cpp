#include "patch/flows/pg_eeprom.h"

#include "patch/autoload/cfg_reader.h"
#include "patch/autoload/cfg_write_back.h"
#include "patch/autoload/content_parser.h"
#include "patch/base/command_codes.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/config_gates.h"
#include "patch/device/guarded_access.h"
#include "patch/device/led.h"
#include "patch/device/nic_mac_address.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_type.h"
#include "patch/eeprom/eeprom_access.h"
#include "patch/eeprom/eeprom_cfg_writer.h"
#include "patch/eeprom/eeprom_config.h"
#include "patch/eeprom/eeprom_display.h"
#include "patch/eeprom/eeprom_dump.h"
#include "patch/eeprom/eeprom_from_efuse.h"
#include "patch/eeprom/eeprom_housekeeping.h"
#include "patch/eeprom/eeprom_markers.h"
#include "patch/eeprom/eeprom_patch.h"
#include "patch/eeprom/eeprom_patch_table.h"
#include "patch/eeprom/eeprom_registers.h"
#include "patch/eeprom/eeprom_seek.h"
#include "patch/eeprom/eeprom_type.h"
#include "patch/efuse/efuse_patch_table.h"
#include "patch/efuse/efuse_writers.h"
#include "patch/flows/eeprom_commands.h"
#include "patch/flows/eeprom_efuse_compare.h"
#include "patch/flows/eeprom_efuse_side.h"
#include "patch/flows/eeprom_type_patch.h"

namespace {

constexpr uint16_t kRegisterTestAddress = 0xE81C;
constexpr uint32_t kHeaderBytes = 8;
constexpr uint32_t kShortRecordData = 32;

// How many bytes an item of the CFG table takes in the EEPROM.
enum class ItemCost : uint8_t { kNone, kTwoRecords, kPhyRecord, kByLength };

struct ItemCostRow {
  ItemId id;
  ItemCost cost;
};

// Items without a row cost their data length plus a record head.
constexpr ItemCostRow kItemCosts[] = {
    {ItemId::NodeId, ItemCost::kNone},
    {ItemId::StartId, ItemCost::kNone},
    {ItemId::EndId, ItemCost::kNone},
    {ItemId::LanDisEepType, ItemCost::kNone},
    {ItemId::LanWakeEn, ItemCost::kNone},
    {ItemId::SpiFlashLanWakeEn, ItemCost::kNone},
    {ItemId::Docking, ItemCost::kNone},
    {ItemId::LinkCapa, ItemCost::kNone},
    {ItemId::SelfPower, ItemCost::kNone},
    {ItemId::MacClone, ItemCost::kNone},
    {ItemId::LpmBeslEn, ItemCost::kTwoRecords},
    {ItemId::BosDescSuperspeed, ItemCost::kTwoRecords},
    {ItemId::GphyFlowCtrl, ItemCost::kPhyRecord},
    {ItemId::GphyGbcr, ItemCost::kPhyRecord},
    {ItemId::CTapShort, ItemCost::kPhyRecord},
};

ItemCost CostOf(ItemId id) {
  for (const ItemCostRow& row : kItemCosts) {
    if (row.id == id) {
      return row.cost;
    }
  }
  return ItemCost::kByLength;
}

uint32_t ItemBytes(ItemId id, uint32_t length) {
  switch (CostOf(id)) {
    case ItemCost::kNone:
      return 0;
    case ItemCost::kTwoRecords:
      return 2 * length + 6;
    case ItemCost::kPhyRecord:
      return 5;
    case ItemCost::kByLength:
      break;
  }
  return length <= kShortRecordData ? length + 3 : length + 6;
}

int Nic(const Adapter* adapter) {
  return static_cast<int>(adapter->NicIndex);
}

// The end of the used content. A read that fails inside the seek makes it answer EepromSize,
// which would pass for a part full to the end and move the end the epilogue compares with:
// the failure is returned instead (`end` is then EepromSize).
uint32_t EndOfContent(IoRequest* context, Adapter* adapter, uint32_t& end) {
  uint32_t failed = 0;
  end = EepromEndOfContent(context, adapter, EepromCheckedReader(context, adapter, failed));
  return failed;
}

// Commands that work on the raw bytes and need no parse of the content first.
bool RawCommand(uint32_t command) {
  return command == CMD_CONTENT_BYTE || command == CMD_DUMP_MAP || command == CMD_DUMP_BIN ||
         command == CMD_ERASE || command == CMD_DUMP || command == CMD_CLEAR_PARA;
}

uint32_t ParseContent(IoRequest* context, Adapter* adapter) {
  if (const uint32_t code = DumpEeprom(context, adapter, false, true)) {
    return code;
  }
  return SetEepromTableFromNic(context, adapter,
                               [context, adapter](uint16_t offset, uint8_t value) {
                                 return EepromWriteByte(context, adapter, offset, value);
                               });
}

uint32_t InvalidCommandPatch(IoRequest* context, Adapter* adapter) {
  if (context->HwSuppInvalidCmdPatch == 0) {
    return 0;
  }
  const uint32_t code = WrEfuseInvalidCmdPatch(context, adapter);
  if (code != 0) {
    Report(context, DBG_INFO, kColorRed, "Efuse Patch Inv Fail!!!\n");
  }
  return code;
}

// Steps 3-6 of the preamble: the eFuse side, with PLA configuration access around it. A /w
// burns the invalid-command patch only once its CFG has passed the checks (EfuseEpilogue).
uint32_t EfuseSteps(IoRequest* context, Adapter* adapter) {
  PLAConfigEnable(context, adapter);
  uint32_t code = CheckEfuseBeforeEeprom(context, adapter);
  if (code == 0 && context->Command != CMD_WRITE) {
    code = InvalidCommandPatch(context, adapter);
  }
  if (code == 0 && adapter->Family == FAMILY_3330 && context->Eeprom.EepromTypeGiven != 0) {
    code = PatchEepromType(context, adapter);
  }
  PLAConfigDisable(context, adapter);
  return code;
}

void ShowTail(IoRequest* context, Adapter* adapter) {
  const EepromTable& eeprom = context->Eeprom;
  if (context->Flags.ShowErrorStatus != 0) {
    uint8_t status = 0xFF;
    EepromRead(context, adapter, static_cast<uint16_t>(eeprom.EepromLimit + 3), status);
    ShowEepromErrorStatus(context, status);
  }
  if (context->Flags.ShowRecordKinds != 0) {
    uint8_t last = 0;
    uint8_t beforeLast = 0;
    EepromRead(context, adapter, static_cast<uint16_t>(eeprom.EepromLimit + 5), last);
    EepromRead(context, adapter, static_cast<uint16_t>(eeprom.EepromLimit + 4), beforeLast);
    ShowEepromWriteCount(context, last, beforeLast);
  }
}

uint32_t CheckRoom(IoRequest* context) {
  const uint32_t bytes = EepromProgramBytes(context);
  if (context->Eeprom.EepromLimit >= bytes) {
    return 0;
  }
  Report(context, DBG_INFO, kColorYellow, "Program %ld Bytes to EEPROM.\n",
         static_cast<long>(bytes));
  ConsolePrint(context, DBG_INFO, kColorRed, "EEPROM does not have enough space for PG!!!\n");
  LogPrint(context, DBG_INFO, context->LogFile, "EEPROM does not have enough space for PG!!!");
  return E_PG_EEPROM_FULL;
}

// Everything that can refuse the CFG of a /w, checked before the first erase or burn so that
// a refusal leaves both media as they were: the items' form, the room for the whole content
// (the long descriptors included), and the eFuse's room for the patch that follows.
uint32_t CheckCfgBeforeWrite(IoRequest* context, Adapter* adapter) {
  if (const uint32_t code = CheckCfgForEeprom(context)) {
    return code;
  }
  if (const uint32_t code = CheckRoom(context)) {
    return code;
  }
  if (context->Flags.NoEfusePatch != 0) {
    return 0;
  }
  PLAConfigEnable(context, adapter);
  const uint32_t code = CheckEfuseRoomForEepromWrite(context, adapter);
  PLAConfigDisable(context, adapter);
  return code;
}

// Step 9: the parse, the CFG read of /w and the free-area check. 0 or the failure.
uint32_t PrepareContent(IoRequest* context, Adapter* adapter, uint32_t& endBefore) {
  if (const uint32_t code = ParseContent(context, adapter)) {
    return code;
  }
  if (context->Command == CMD_WRITE) {
    InitItemTable(EepromCfgItems(context->Eeprom));
    const uint32_t read = context->Eeprom.FromEfuse != 0 ? SetEepromTableFromEfuse(context, adapter)
                                                         : SetEepromTableFromCfg(context, adapter);
    if (read != 0) {
      return read;
    }
    if (const uint32_t code = SelectEepromPatches(context, adapter)) {
      return code;
    }
    if (const uint32_t code = CheckCfgBeforeWrite(context, adapter)) {
      return code;
    }
  }
  if (const uint32_t code = EndOfContent(context, adapter, endBefore)) {
    return code;
  }
  if (const uint32_t code = CheckNICEepromContent(context, adapter, endBefore)) {
    context->Eeprom.EepromIoErr |= EEPROM_IO_ERR_PRE_READ;
    return code;
  }
  return 0;
}

// Commands whose success is followed by the version record when the content grew.
bool VersionRecordAfter(uint32_t command, uint32_t endBefore, uint32_t endAfter) {
  return command == CMD_NODE_ID || endAfter > endBefore;
}

// Epilogue steps 1-4: write counter, remaining bytes, error status; the interface closes. A
// counter or status write the part did not take is a failure: the run is not done as asked.
uint32_t Housekeeping(IoRequest* context, Adapter* adapter, uint32_t endBefore) {
  uint32_t endAfter = 0;
  uint32_t code = EndOfContent(context, adapter, endAfter);
  if (code == 0) {
    if (endAfter > endBefore) {
      code = CountEepromWritingNum(context, adapter);
      if (code != 0) {
        Report(context, DBG_INFO, kColorRed, "#%d Update EEPROM write count Fail.\n", Nic(adapter));
      }
    }
    const uint32_t limit = context->Eeprom.EepromLimit;
    Report(context, DBG_INFO, 0, "EEPROM Remain %d Bytes!!!\n",
           static_cast<int>(limit) - static_cast<int>(endAfter));
  }
  if (context->Eeprom.EepromIoErr != 0) {
    const uint32_t status = WrEepromIoErrToNic(context, adapter);
    if (status != 0) {
      Report(context, DBG_INFO, kColorRed, "#%d Update EEPROM error status Fail.\n", Nic(adapter));
      code = code != 0 ? code : status;
    }
  }
  EepromConfigDisable(context, adapter);
  return code;
}

// The CFG write-back of a /w from a CFG file, at most once per run.
void WriteBackNow(IoRequest* context, const Adapter* adapter, CfgWriteBackOnce& back) {
  WriteBackCfgFilesOnce(context, adapter, back, EepromCfgItems(context->Eeprom));
}

// Epilogue steps 5-6: the eFuse follow-up of a successful /w, the eFuse's housekeeping, and
// the CFG write-back and patch registers of a successful /w. `efuseStart`: the end of the
// eFuse main area before the run. A write-back that failed fails the run, but what was
// burnt still gets its patch registers.
uint32_t EfuseEpilogue(IoRequest* context, Adapter* adapter, uint32_t efuseStart, uint32_t code,
                       CfgWriteBackOnce& back) {
  const bool write = code == 0 && context->Command == CMD_WRITE;
  PLAConfigEnable(context, adapter);
  if (write) {
    code = InvalidCommandPatch(context, adapter);
  }
  if (write && context->Flags.NoEfusePatch != 0) {
    Report(context, DBG_TRACE, 0, "#%d Not patch Efuse...\n", Nic(adapter));
  } else if (write && code == 0) {
    code = PatchEfuseAfterEepromWrite(context, adapter);
  }
  code = FinishEfuseSide(context, adapter, efuseStart, code);
  if (code == 0 && context->Command == CMD_WRITE) {
    if (back.due) {
      UpdateNicMacAddress(context, adapter);
    }
    WriteBackNow(context, adapter, back);
    code = WrPatchToRegister(context, adapter);
  }
  PLAConfigDisable(context, adapter);
  return code != 0 ? code : back.result;
}

uint32_t Verdict(IoRequest* context, Adapter* adapter, uint32_t code) {
  uint8_t value = 0;
  if (ReadRegByte(context, adapter, REG_PLA, kRegisterTestAddress, value) == 0 || value == 0) {
    Report(context, DBG_INFO, 0, "EE Register Test\n");
  }
  if (code != 0) {
    Report(context, DBG_INFO, kColorRed, "PG EEPROM is Failed!!!\n");
    BlinkLED(context, adapter);
    return code;
  }
  Report(context, DBG_INFO, kColorYellow, "PG EEPROM is Successful!!!\n");
  return 0;
}

}  // namespace

uint32_t EepromPatchBytes(const IoRequest* context) {
  const EepromTable& eeprom = context->Eeprom;
  uint32_t bytes = 0;
  for (size_t entry = 0; entry < eeprom.PatchSelected.size(); ++entry) {
    if (eeprom.PatchSelected[entry] != 0) {
      bytes += static_cast<uint32_t>(EepromPatchOf(entry, context->IcCode).bytes.size());
    }
  }
  return bytes;
}

uint32_t EepromProgramBytes(const IoRequest* context) {
  const EepromTable& eeprom = context->Eeprom;
  uint32_t bytes = kHeaderBytes + EepromPatchBytes(context);
  const std::span<const ItemRow> rows = EepromItemRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const ConfigItem& item = eeprom.EepromCfgTable[i];
    if (item.Valid != 0) {
      bytes += ItemBytes(rows[i].id, item.DataLength);
    }
  }
  return bytes;
}

uint32_t SetEepromOtpTable(IoRequest* context, Adapter* adapter) {
  EepromConfigEnable(context, adapter);
  const uint32_t code = ParseContent(context, adapter);
  EepromConfigDisable(context, adapter);
  return code;
}

uint32_t ProgramEeprom(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "ProgramEeprom");
  EepromTable& eeprom = context->Eeprom;
  if (eeprom.HwSuppEeprom < 1 || eeprom.Present == 0) {
    return E_PG_EEPROM_NOT_SUPPORT;
  }
  Report(context, DBG_INFO, 0, "--- Program EEPROM --- \n");
  context->Efuse.EfusePatchTable = {};
  eeprom.NodeIdWritten = 0;
  if (const uint32_t code = EfuseSteps(context, adapter)) {
    return code;
  }
  const uint32_t efuseStart = context->Efuse.EfuseLastEndByte;
  EepromConfigEnable(context, adapter);
  ShowEepromType(context, adapter);
  ShowTail(context, adapter);
  uint32_t endBefore = 0;
  uint32_t code = EndOfContent(context, adapter, endBefore);
  if (code == 0 && !RawCommand(context->Command)) {
    code = PrepareContent(context, adapter, endBefore);
  }
  eeprom.EndBefore = static_cast<uint16_t>(endBefore);
  CfgWriteBackOnce back;
  back.due = context->Command == CMD_WRITE && eeprom.FromEfuse == 0;
  if (code == 0) {
    code = RunEepromCommand(context, adapter, endBefore);
  }
  if (eeprom.NodeIdWritten != 0) {
    WriteBackNow(context, adapter, back);
  }
  uint32_t endAfter = 0;
  if (code == 0) {
    code = EndOfContent(context, adapter, endAfter);
  }
  if (code == 0 && VersionRecordAfter(context->Command, endBefore, endAfter) &&
      CommandTakesVersionRecord(context->Command)) {
    code = WritePGVersionToEeprom(context, adapter);
  }
  const uint32_t kept = Housekeeping(context, adapter, endBefore);
  code = code != 0 ? code : kept;
  if (code == 0 && context->Command == CMD_COMPARE_EFUSE_EEPROM) {
    code = CompareEepromAndEfuse(context, adapter);
  }
  code = EfuseEpilogue(context, adapter, efuseStart, code, back);
  return Verdict(context, adapter, code);
}
