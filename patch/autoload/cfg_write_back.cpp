#include "patch/autoload/cfg_write_back.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "patch/autoload/cfg_line.h"
#include "patch/autoload/cfg_lock.h"
#include "patch/autoload/node_id.h"
#include "patch/autoload/serial_number.h"
#include "patch/autoload/text_file.h"
#include "patch/device/nic_mac_address.h"
#include "patch/run/command_codes.h"
#include "patch/run/print.h"
#include "patch/run/result_codes.h"

namespace {

constexpr size_t kEqualsSearchColumns = 80;

struct NextValues {
  std::optional<NodeIdBytes> nodeId;
  std::optional<std::array<uint8_t, 6>> serial;  // the six characters
};

bool IsNodeIdLine(std::string_view line) {
  return line.starts_with("NODEID");
}

bool IsSerialLine(std::string_view line) {
  return line.starts_with("SN ");
}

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
      const SerialChars chars = NextSerialNumber(SerialNumberCharsOf(*item, context.HwSuppSnVer));
      std::array<uint8_t, 6> bytes{};
      for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(chars[i]);
      }
      next.serial = bytes;
    }
  }
  return next;
}

// The file's lines with the values replaced where `rewrite` says so.
std::string RewriteLines(const IoRequest& context, const std::string& contents,
                         const NextValues& next, bool nodeIdLines, bool serialLines) {
  std::string out;
  size_t at = 0;
  while (at < contents.size()) {
    const size_t end = contents.find('\n', at);
    const size_t stop = end == std::string::npos ? contents.size() : end + 1;
    std::string line = contents.substr(at, stop - at);
    at = stop;
    std::optional<std::array<uint8_t, 6>> value;
    if (nodeIdLines && next.nodeId && IsNodeIdLine(line)) {
      value = *next.nodeId;
    } else if (serialLines && next.serial && IsSerialLine(line)) {
      value = *next.serial;
    }
    if (value && RewriteCfgValue(line, *value) != 0) {
      ConsolePrint(&context, DBG_ALWAYS, 0, "This character should be '='\n");
    }
    out += line;
  }
  return out;
}

uint32_t OpenFailed(IoRequest* context, const char* name) {
  Report(context, DBG_ALWAYS, kColorRed, "open file %s Failed\n", name != nullptr ? name : "");
  return E_PG_FILE_OPEN_ERROR;
}

// Backs `name` up into `backup` and rewrites it.
uint32_t RewriteFile(IoRequest* context, const char* name, const char* backup,
                     const NextValues& next, bool nodeIdLines, bool serialLines,
                     const RewriteHooks* hooks) {
  std::string contents;
  if (name == nullptr || !ReadWholeFile(name, contents)) {
    return OpenFailed(context, name);
  }
  uint32_t result = 0;
  if (backup == nullptr || !ReplaceFileContents(backup, contents)) {
    // The backup is lost, but the file itself must still move on: a run that programmed a
    // node ID and left the file as it was would hand the same node ID out again.
    result = OpenFailed(context, backup);
  }
  const std::string rewritten = RewriteLines(*context, contents, next, nodeIdLines, serialLines);
  if (!ReplaceFileContents(name, rewritten, hooks)) {
    return OpenFailed(context, name);
  }
  return result;
}

uint32_t WriteBack(IoRequest* context, const ItemTable& cfg, const RewriteHooks* hooks) {
  if (context->Flags.CfgUnchanged != 0) {
    Report(context, DBG_ALWAYS, 0, "Configure File Is Not Changed\n");
    return 0;
  }
  ConsolePrint(context, DBG_ALWAYS, 0, "Update Efuse/Eeprom CFG file...\n");
  const NextValues next = ComputeNext(*context, cfg);
  const bool keepNodeId = context->Flags.MacUnchanged != 0;
  const bool fromNodeIdFile = context->Flags.MacFromNodeIdFile != 0;
  const bool serialLines = context->HwSuppSnVer != 0 && context->Flags.CfgSerialIncrease != 0;
  uint32_t result = RewriteFile(context, context->CfgFileName, context->BakFileName, next,
                                !keepNodeId && !fromNodeIdFile, serialLines, hooks);
  if (fromNodeIdFile) {
    const uint32_t nodeIdResult =
        RewriteFile(context, context->NodeIdCfgFileName, context->NodeIdBakFileName, next,
                    !keepNodeId, false, hooks);
    result = result != 0 ? result : nodeIdResult;
  }
  return result;
}

}  // namespace

uint32_t RewriteCfgValue(std::string& line, const std::array<uint8_t, 6>& value) {
  const bool serial = IsSerialLine(line);
  size_t at = serial ? 2 : 6;
  while (at < line.size() && at < kEqualsSearchColumns && line[at] == ' ') {
    ++at;
  }
  if (at >= line.size() || line[at] != '=') {
    return 1;
  }
  ++at;
  while (at < line.size() && line[at] == ' ') {
    ++at;
  }
  const bool crlf = line.ends_with("\r\n");
  const bool lf = !crlf && line.ends_with("\n");
  char text[24];
  if (serial) {
    std::snprintf(text, sizeof text, "%c%c %c%c %c%c", value[0], value[1], value[2], value[3],
                  value[4], value[5]);
  } else {
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", value[0], value[1], value[2],
                  value[3], value[4], value[5]);
  }
  line.resize(at);
  line += text;
  line += crlf ? "\r\n" : (lf ? "\n" : "");
  return 0;
}

uint32_t WriteBackCfgFiles(IoRequest* context, const ItemTable& cfg, const RewriteHooks* hooks) {
  const uint32_t result = WriteBack(context, cfg, hooks);
  ReleaseCfgLocks(context);
  return result;
}

uint32_t UpdateCfgFile(IoRequest* context, Adapter* adapter, const ItemTable& cfg) {
  UpdateNicMacAddress(context, adapter);
  return WriteBackCfgFiles(context, cfg);
}
