#include "patch/autoload/cfg_write_plan.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "patch/autoload/cfg_line.h"
#include "patch/autoload/cfg_lock.h"
#include "patch/autoload/node_id.h"
#include "patch/autoload/serial_number.h"
#include "patch/autoload/text_file.h"
#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"

namespace {

struct NextValues {
  std::optional<NodeIdBytes> nodeId;
  std::optional<SerialChars> serial;
};

NextValues ComputeNext(const IoRequest& context, const ItemTable& cfg) {
  NextValues next;
  if (const ConfigItem* item = FindItem(cfg, ItemId::NodeId);
      item != nullptr && item->Valid != 0 && item->DataLength >= 6) {
    NodeIdBytes nodeId{};
    std::copy_n(item->Data.begin(), nodeId.size(), nodeId.begin());
    next.nodeId = NextNodeId(nodeId);
  }
  const bool flash = (context.PgTarget & PG_TARGET_FLASH) != 0;
  if (context.HwSuppSnVer != 0 && !flash) {
    if (const ConfigItem* item = FindItem(cfg, ItemId::Sn); item != nullptr && item->Valid != 0) {
      next.serial = NextSerialNumber(SerialNumberCharsOf(*item, context.HwSuppSnVer));
    }
  }
  return next;
}

std::string NodeIdText(const NodeIdBytes& value) {
  char text[24];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", value[0], value[1], value[2],
                value[3], value[4], value[5]);
  return text;
}

std::string SerialText(const SerialChars& value) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%c %c%c %c%c", value[0], value[1], value[2], value[3],
                value[4], value[5]);
  return text;
}

// One file the write-back replaces, and the lines it gives new values.
struct FilePlan {
  const char* name;
  const char* backup;
  std::vector<CfgLineEdit> edits;
};

// Only values the CFG read took from a line move on: a node ID or serial number that came
// from the chip (or /nicmac) was not handed out by the file, so its line stays.
std::vector<CfgLineEdit> EditsOf(const IoRequest& context, const NextValues& next, bool nodeIdLines,
                                 bool serialLines) {
  std::vector<CfgLineEdit> edits;
  if (nodeIdLines && next.nodeId && context.CfgNodeIdLine != 0) {
    edits.push_back({context.CfgNodeIdLine, ItemId::NodeId, NodeIdText(*next.nodeId)});
  }
  if (serialLines && next.serial && context.CfgSerialLine != 0) {
    edits.push_back({context.CfgSerialLine, ItemId::Sn, SerialText(*next.serial)});
  }
  return edits;
}

std::vector<FilePlan> PlanWriteBack(const IoRequest& context, const ItemTable& cfg) {
  const NextValues next = ComputeNext(context, cfg);
  const bool keepNodeId = context.Flags.MacUnchanged != 0;
  const bool fromNodeIdFile = context.Flags.MacFromNodeIdFile != 0;
  const bool serialLines = context.HwSuppSnVer != 0 && context.Flags.CfgSerialIncrease != 0;
  std::vector<FilePlan> plans;
  plans.push_back({context.CfgFileName, context.BakFileName,
                   EditsOf(context, next, !keepNodeId && !fromNodeIdFile, serialLines)});
  if (fromNodeIdFile) {
    plans.push_back({context.NodeIdCfgFileName, context.NodeIdBakFileName,
                     EditsOf(context, next, !keepNodeId, false)});
  }
  return plans;
}

uint32_t OpenFailed(const IoRequest* context, const char* name) {
  Report(context, DBG_ALWAYS, kColorRed, "open file %s Failed\n", name != nullptr ? name : "");
  return E_PG_FILE_OPEN_ERROR;
}

uint32_t LineNotRewritable(const IoRequest* context, const Adapter* adapter, const char* name,
                           const std::vector<CfgLineEdit>& edits, const ItemTable& cfg) {
  const long index = adapter != nullptr ? adapter->NicIndex : 0;
  for (const CfgLineEdit& edit : edits) {
    const uint8_t row = ItemIndex(cfg.rows, edit.id);
    Report(context, DBG_ALWAYS, kColorRed, "#%ld Please Check CFG file %s. hit_num = %s\n", index,
           name, row < cfg.rows.size() ? cfg.rows[row].keyword : "");
    Report(context, DBG_ALWAYS, kColorRed, "#%ld Line %u of %s\n", index, edit.lineNumber, name);
  }
  return E_PG_CHECK_CFG_FILE;
}

std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// The file as the write-back would leave it, or a code (reported) when a line the plan
// names cannot take its value or the file cannot be read.
uint32_t Rewritten(const IoRequest* context, const Adapter* adapter, const FilePlan& plan,
                   const ItemTable& cfg, std::string& contents, std::string& rewritten) {
  const std::string target = CfgFileTarget(*context, plan.name);
  if (plan.name == nullptr || !ReadWholeFile(target.c_str(), contents)) {
    return OpenFailed(context, plan.name);
  }
  const std::optional<std::string> out = RewriteCfgLines(contents, cfg.rows, plan.edits);
  if (!out) {
    return LineNotRewritable(context, adapter, plan.name, plan.edits, cfg);
  }
  rewritten = *out;
  return 0;
}

// Backs the file up and replaces it (the file a link points to, in that file's folder).
uint32_t RewriteFile(IoRequest* context, const FilePlan& plan, const ItemTable& cfg,
                     const RewriteHooks* hooks) {
  std::string contents;
  std::string rewritten;
  if (const uint32_t code = Rewritten(context, nullptr, plan, cfg, contents, rewritten)) {
    return code;
  }
  uint32_t result = 0;
  if (plan.backup == nullptr || !ReplaceFileContents(plan.backup, contents)) {
    // The backup is lost, but the file itself must still move on: a run that programmed a
    // node ID and left the file as it was would hand the same node ID out again.
    result = OpenFailed(context, plan.backup);
  }
  if (!ReplaceFileContents(CfgFileTarget(*context, plan.name), rewritten, hooks)) {
    return OpenFailed(context, plan.name);
  }
  return result;
}

}  // namespace

uint32_t CheckCfgWriteBack(IoRequest* context, const Adapter* adapter, const ItemTable& cfg) {
  if (context->Flags.CfgUnchanged != 0) {
    return 0;
  }
  for (const FilePlan& plan : PlanWriteBack(*context, cfg)) {
    std::string contents;
    std::string rewritten;
    if (const uint32_t code = Rewritten(context, adapter, plan, cfg, contents, rewritten)) {
      return code;
    }
    // The new file is made beside the one it replaces.
    if (::access(FolderOf(CfgFileTarget(*context, plan.name)).c_str(), W_OK) != 0) {
      return OpenFailed(context, plan.name);
    }
  }
  return 0;
}

uint32_t RewriteCfgFiles(IoRequest* context, const ItemTable& cfg, const RewriteHooks* hooks) {
  if (context->Flags.CfgUnchanged != 0) {
    Report(context, DBG_ALWAYS, 0, "Configure File Is Not Changed\n");
    return 0;
  }
  ConsolePrint(context, DBG_ALWAYS, 0, "Update Efuse/Eeprom CFG file...\n");
  uint32_t result = 0;
  for (const FilePlan& plan : PlanWriteBack(*context, cfg)) {
    const uint32_t code = RewriteFile(context, plan, cfg, hooks);
    result = result != 0 ? result : code;
  }
  return result;
}
