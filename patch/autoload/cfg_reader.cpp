#include "patch/autoload/cfg_reader.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "patch/autoload/cfg_derive.h"
#include "patch/autoload/cfg_keywords.h"
#include "patch/autoload/cfg_line.h"
#include "patch/autoload/cfg_lock.h"
#include "patch/autoload/cfg_write_plan.h"
#include "patch/autoload/node_id.h"
#include "patch/autoload/pool_steps.h"
#include "patch/autoload/serial_number.h"
#include "patch/autoload/text_file.h"
#include "patch/base/command_codes.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"

namespace {

constexpr const char* kCfgVersionText = "1.019";

struct CfgFiles {
  const char* cfg;
  const char* nodeId;
};

// With /cpcfg the given file and the node-ID backup.
CfgFiles ChooseFiles(const IoRequest& context) {
  if (context.CompareCfgName != nullptr) {
    return {context.CompareCfgName, context.NodeIdBakFileName};
  }
  return {context.CfgFileName, context.NodeIdCfgFileName};
}

uint32_t UnknownKeyword(IoRequest* context, Adapter* adapter, const CfgReadState& state,
                        const std::string& keyword) {
  Report(context, DBG_ALWAYS, kColorRed, "Unknow keyword %s\n", keyword.c_str());
  ReportCfgLineError(context, adapter, state, keyword.c_str());
  return state.medium->unknownKeywordResult;
}

uint32_t ProcessLine(IoRequest* context, Adapter* adapter, CfgReadState& state,
                     std::string_view text) {
  const CfgLineMatch match = MatchCfgLine(state.cfg.rows, text);
  if (!match.counts) {
    return 0;
  }
  const uint8_t index = match.index;
  if (index == kUnknownKeyword) {
    return UnknownKeyword(context, adapter, state, match.keyword);
  }
  const char* hitName = state.cfg.rows[index].keyword;
  uint32_t result = E_PG_CHECK_CFG_FILE;
  // A line longer than a line may be would otherwise be read as two.
  if (match.parts.hasEquals && text.size() <= kCfgLineChars) {
    result =
        ProcessCfgKeyword(context, adapter, state, state.cfg.rows[index].id, match.parts.value);
  }
  if (result != 0) {
    ReportCfgLineError(context, adapter, state, hitName);
  }
  return result;
}

uint32_t ReadFile(IoRequest* context, Adapter* adapter, CfgReadState& state, const char* name) {
  std::string contents;
  if (name == nullptr || !ReadWholeFile(CfgFileTarget(*context, name).c_str(), contents)) {
    Report(context, DBG_ALWAYS, kColorRed, "Can't open %s !!\n", name != nullptr ? name : "");
    return E_PG_FILE_NOT_FOUND;
  }
  state.fileName = name;
  TextLines lines(std::move(contents));
  TextLine line;
  while (lines.Next(line)) {
    state.lineNumber = line.number;
    if (uint32_t result = ProcessLine(context, adapter, state, line.text); result != 0) {
      return result;
    }
  }
  return 0;
}

uint32_t MissingVersion(IoRequest* context, Adapter* adapter) {
  const long index = adapter->NicIndex;
  Report(context, DBG_ALWAYS, kColorRed, "#%ld Configuration Version does not exist!!!\n", index);
  Report(context, DBG_ALWAYS, kColorRed,
         "#%ld Please Check CFG file. The Configuration Version = %s .\n", index, kCfgVersionText);
  return E_PG_CONFIG_VERSION_MISMATCH;
}

bool Exists(const char* path) {
  return path != nullptr && ::access(path, F_OK) == 0;
}

bool CfgFilesExist(const IoRequest& context) {
  return Exists(context.CfgFileName) &&
         (context.Flags.MacFromNodeIdFile == 0 || Exists(context.NodeIdCfgFileName));
}

// The node ID a run allocates must have a successor: one that wraps round would hand out
// node IDs again that were handed out before.
uint32_t CheckPoolLeft(IoRequest* context, const CfgReadState& state) {
  const ConfigItem* item = FindItem(state.cfg, ItemId::NodeId);
  if (!CfgAllocates(*context) || PoolAllocates(*context) || context->Flags.MacUnchanged != 0 ||
      item == nullptr || item->Valid == 0 || item->DataLength < 6) {
    return 0;
  }
  NodeIdBytes nodeId{};
  std::copy_n(item->Data.begin(), nodeId.size(), nodeId.begin());
  if (!NodeIdPoolUsedUp(nodeId)) {
    return 0;
  }
  Report(context, DBG_ALWAYS, kColorRed, "Failed: No NODEID left after this one\n");
  Report(context, DBG_ALWAYS, kColorRed, "Please check the NODEID of %s\n", state.fileName);
  return E_PG_FORMAT_MISMATCH;
}

// A /w refuses a node ID that no station may have while nothing is programmed yet, with the
// writer's own message. The 3320BPU's six zero bytes stand for the address it does not have.
uint32_t CheckStationNodeId(IoRequest* context, const CfgReadState& state) {
  const ConfigItem* item = FindItem(state.cfg, ItemId::NodeId);
  if (context->Command != CMD_WRITE || context->CompareCfgName != nullptr || item == nullptr ||
      item->Valid == 0 ||
      (state.medium->usbAccessKeepsZeroNodeId && context->HwSuppUsbAccess != 0)) {
    return 0;
  }
  const std::span<const uint8_t> nodeId =
      ItemData(*item).first(std::min<size_t>(item->DataLength, 6));
  if (IsStationNodeId(nodeId)) {
    return 0;
  }
  Report(context, DBG_INFO, kColorRed, "%s", state.medium->badNodeIdMessage);
  return state.medium->badNodeIdResult;
}

// The serial number's item with the pool's six characters; a format-3 prefix the CFG read
// set stays.
void TakePoolSerial(IoRequest* context, ConfigItem& item, const std::string& serial) {
  SerialChars chars{};
  std::copy_n(serial.begin(), chars.size(), chars.begin());
  uint8_t length = 0;
  auto data = SerialNumberData(chars, context->HwSuppSnVer, length);
  if (!data) {
    return;
  }
  constexpr size_t kPrefixAt = 3;
  constexpr size_t kPrefixChars = 3;
  if (context->HwSuppSnVer >= 3 && item.DataLength >= kPrefixAt + kPrefixChars) {
    std::copy_n(item.Data.begin() + kPrefixAt, kPrefixChars, data->begin() + kPrefixAt);
  }
  KeepItem(item, std::span(*data).first(length));
}

// With the pool on, the node ID (and the serial number) the CFG's lines gave are replaced by
// an address reserved from the pool; those lines are then left as they are by the
// write-back. A node ID that does not come from a line (the chip's, /nicmac) takes none.
uint32_t TakeFromPool(IoRequest* context, Adapter* adapter, const CfgReadState& state) {
  ConfigItem* nodeIdItem = FindItem(state.cfg, ItemId::NodeId);
  // Where a pool hands out the node IDs, the CFG's own line may name one the pool has given to
  // another adapter: /cfgnchg, which would program that line, is refused before anything is.
  if (context->PoolConnection[0] != '\0' && context->Command == CMD_WRITE &&
      context->Flags.CfgUnchanged != 0 && context->CfgNodeIdLine != 0 && nodeIdItem != nullptr &&
      nodeIdItem->Valid != 0) {
    Report(context, DBG_ALWAYS, kColorRed,
           "#%u /cfgnchg would program the node ID of the CFG file, not one from the node ID "
           "pool\n",
           adapter->NicIndex);
    return E_PG_ACTION_CONFLICT;
  }
  if (!PoolAllocates(*context) || context->Pool == nullptr || context->CfgNodeIdLine == 0 ||
      nodeIdItem == nullptr) {
    return 0;
  }
  if (const uint32_t result = ReservePoolAddress(context, adapter)) {
    return result;
  }
  const auto nodeId = pool::NodeIdBytesOf(context->PoolNodeId.data());
  if (!nodeId) {
    Report(context, DBG_ALWAYS, kColorRed, "#%u Node ID pool: malformed node ID %s\n",
           adapter->NicIndex, context->PoolNodeId.data());
    return E_PG_POOL_UNAVAILABLE;
  }
  KeepItem(*nodeIdItem, *nodeId);
  context->CfgNodeIdLine = 0;
  ConfigItem* serialItem = FindItem(state.cfg, ItemId::Sn);
  if (context->CfgSerialLine != 0 && serialItem != nullptr &&
      std::string_view(context->PoolSerial.data()).size() == SerialChars{}.size()) {
    TakePoolSerial(context, *serialItem, context->PoolSerial.data());
    context->CfgSerialLine = 0;
  }
  return 0;
}

uint32_t ReadCfgFiles(IoRequest* context, Adapter* adapter, const CfgMedium& medium) {
  if ((context->PgTarget & medium.targetBit) == 0) {
    Report(context, DBG_ALWAYS, kColorRed, "%s", medium.notTargetMessage);
    return E_PG_NOT_SUPPORT_MODE;
  }
  // Held until the write-back, so that no other run allocates the same node ID meanwhile.
  // A missing file is reported by its read below.
  if (CfgAllocates(*context) && CfgFilesExist(*context) && !AcquireCfgLocks(context)) {
    Report(context, DBG_ALWAYS, kColorRed, "Can't lock %s !!\n",
           context->CfgFileName != nullptr ? context->CfgFileName : "");
    return E_PG_FILE_OPEN_ERROR;
  }
  context->CfgNodeIdLine = 0;
  context->CfgSerialLine = 0;
  CfgReadState state;
  state.medium = &medium;
  state.cfg = medium.cfgItems(*context);
  state.nic = medium.nicItems(*context);
  const CfgFiles files = ChooseFiles(*context);
  if (context->Flags.MacFromNodeIdFile != 0) {
    Report(context, DBG_INFO, 0, "#%d Get Mac Address From %s.\n", adapter->NicIndex,
           files.nodeId != nullptr ? files.nodeId : "");
    state.nodeIdFileOnly = true;
    if (uint32_t result = ReadFile(context, adapter, state, files.nodeId); result != 0) {
      return result;
    }
    state.nodeIdFileOnly = false;
  }
  if (uint32_t result = ReadFile(context, adapter, state, files.cfg); result != 0) {
    return result;
  }
  if (!state.versionSeen) {
    return MissingVersion(context, adapter);
  }
  if (uint32_t result = DeriveCfgItems(context, adapter, state); result != 0) {
    return result;
  }
  if (uint32_t result = CheckPoolLeft(context, state); result != 0) {
    return result;
  }
  if (uint32_t result = CheckStationNodeId(context, state); result != 0) {
    return result;
  }
  if (uint32_t result = TakeFromPool(context, adapter, state); result != 0) {
    return result;
  }
  return CfgAllocates(*context) ? CheckCfgWriteBack(context, adapter, state.cfg) : 0;
}

// EEPROM bytes 2-7, as the content parse read them; all 0xFF is no node ID.
uint32_t EepromChipNodeId(IoRequest* context, Adapter*, std::array<uint8_t, 6>& nodeId,
                          bool& holds) {
  const auto& image = context->Eeprom.EepromImage;
  const uint16_t at = context->Eeprom.EepromNodeIdVer;
  std::copy_n(image.begin() + at, nodeId.size(), nodeId.begin());
  holds = std::ranges::any_of(nodeId, [](uint8_t b) { return b != 0xFF; });
  if (!holds) {
    nodeId.fill(0);
  }
  return 0;
}

ItemTable EepromCfg(IoRequest& context) {
  return EepromCfgItems(context.Eeprom);
}

ItemTable EepromNic(IoRequest& context) {
  return EepromNicItems(context.Eeprom);
}

constexpr CfgMedium kEepromCfgMedium{
    .traceName = "SetEepromTableFromCfg",
    .targetBit = PG_TARGET_EEPROM,
    .notTargetMessage = "Write CFG to EEPROM Failed - Test PG mode Fail!!!\n",
    .unknownKeywordResult = E_PG_EEPROM_UNKNOWN_KEYWORD,
    .emptyNodeIdMessage = "The NODEID is empty !!!\n",
    .versionWrongSecondLine = "#%ld Please Check Configuration Version = %s\n",
    .versionWrongNamesExpected = false,
    .cfgItems = EepromCfg,
    .nicItems = EepromNic,
    .chipNodeId = EepromChipNodeId,
    .afterSerialNumber = nullptr,
    .lanConfiguration = EepromCfgLanConfiguration,
    .usbAccessKeepsZeroNodeId = true,
    .badNodeIdMessage = "EEPROM CFG NODEID Error!!!\n",
    .badNodeIdResult = E_PG_EEPROM_CONTENT_ERROR,
};

}  // namespace

void ReportCfgLineError(const IoRequest* context, const Adapter* adapter, const CfgReadState& state,
                        const char* hitName) {
  const long index = adapter->NicIndex;
  Report(context, DBG_ALWAYS, kColorRed, "#%ld Please Check CFG file %s. hit_num = %s\n", index,
         state.fileName, hitName);
  Report(context, DBG_ALWAYS, kColorRed, "#%ld Line %u of %s\n", index, state.lineNumber,
         state.fileName);
}

uint32_t ReadCfgTable(IoRequest* context, Adapter* adapter, const CfgMedium& medium) {
  OpTrace trace(context, adapter, medium.traceName);
  const uint32_t result = ReadCfgFiles(context, adapter, medium);
  if (result != 0) {
    // Nothing will be written back.
    ReleaseCfgLocks(context);
  }
  return result;
}

const CfgMedium& EepromCfgMedium() {
  return kEepromCfgMedium;
}

uint32_t SetEepromTableFromCfg(IoRequest* context, Adapter* adapter) {
  return ReadCfgTable(context, adapter, kEepromCfgMedium);
}
