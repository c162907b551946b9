/*
 * Turns the text of a CFG file into the list of node IDs and serial numbers it still has to give
 * out. One pass over the lines collects NODEID, ENDID and SN, whatever their order; only then does
 * a second loop count from NODEID upwards, moving the serial number on in step. Counting ends at
 * ENDID, before the last ID of the prefix, or at the limit.
 */
#include "tools/kvpool_range.h"

#include <cctype>
#include <optional>

#include "patch/autoload/cfg_line.h"
#include "patch/autoload/node_id.h"
#include "patch/autoload/serial_number.h"

namespace kvtools {
namespace {

// Ignores case in keyword only, so name must be given in capitals. The cast matters because
// toupper is undefined for negative char values.
bool SameKeyword(std::string_view keyword, std::string_view name) {
  if (keyword.size() != name.size()) {
    return false;
  }
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(keyword[i])) != name[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Reads exactly six bytes, the high half of each first, so 0xAB gives "AB".
std::string NodeIdText(const unsigned char* bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < 6; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xF];
  }
  return text;
}

bool CfgRangeAddresses(const std::string& contents, size_t limit, bool partial,
                       std::vector<pool::PoolAddress>& addresses, std::string& error) {
  std::optional<NodeIdBytes> nodeId;
  std::optional<NodeIdBytes> endId;
  std::optional<SerialChars> serial;
  TextLines lines(contents);
  TextLine line;
  while (lines.Next(line)) {
    if (CfgLineSkipped(line.text)) {
      continue;
    }
    const CfgLineParts parts = SplitCfgLine(CfgLineWithoutComment(line.text));
    const std::string_view keyword = KeywordText(parts.keyword);
    const std::string where = "line " + std::to_string(line.number) + " (" + std::string(keyword) +
                              ") is not what a pool range needs";
    // A repeated keyword replaces the earlier value, so the last line counts.
    if (SameKeyword(keyword, "NODEID") || SameKeyword(keyword, "ENDID")) {
      NodeIdBytes bytes{};
      if (!ReadHexTokens(parts.value, bytes.size(), bytes)) {
        error = where;
        return false;
      }
      (SameKeyword(keyword, "NODEID") ? nodeId : endId) = bytes;
    } else if (SameKeyword(keyword, "SN")) {
      uint8_t bytes[3] = {};
      if (!ReadHexTokens(parts.value, 3, bytes)) {
        error = where;
        return false;
      }
      static const char kHex[] = "0123456789ABCDEF";
      SerialChars chars{};
      for (size_t i = 0; i < 3; ++i) {
        chars[2 * i] = kHex[bytes[i] >> 4];
        chars[2 * i + 1] = kHex[bytes[i] & 0xF];
      }
      serial = chars;
    }
  }
  if (!nodeId || !endId) {
    error = "the CFG file needs a NODEID and an ENDID line to make a pool range";
    return false;
  }
  NodeIdBytes at = *nodeId;
  if (at > *endId) {
    error = "the CFG file's NODEID is already past its ENDID";
    return false;
  }
  std::optional<SerialChars> sn = serial;
  // From here on a false return can leave addresses partly filled; use them only after true.
  addresses.clear();
  for (;;) {
    if (!IsStationNodeId(at)) {
      error = "the range holds " + NodeIdText(at.data()) + ", which no adapter may have";
      return false;
    }
    if (NodeIdPoolUsedUp(at)) {
      // The CFG pool refuses this node ID as well: after it the count would start again.
      if (addresses.empty()) {
        error = "the CFG file's NODEID is the last of its prefix: no address left to import";
        return false;
      }
      return true;
    }
    // Tested before adding, and ENDID returns right after its own address is added, so a range of
    // exactly limit addresses passes. With limit 2, 01 to 02 is complete, while 01 to 03 gets here
    // with two and is refused, or cut short when partial.
    if (addresses.size() == limit) {
      if (partial) {
        return true;
      }
      error = "the range holds more than " + std::to_string(limit) +
              " addresses; import a part of it with --count";
      return false;
    }
    addresses.push_back({NodeIdText(at.data()), sn ? std::string(sn->begin(), sn->end()) : ""});
    if (at == *endId) {
      return true;
    }
    at = NextNodeId(at);
    if (sn) {
      sn = NextSerialNumber(*sn);
    }
  }
}

}  // namespace kvtools
