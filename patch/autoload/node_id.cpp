/*
 * Steps a node ID as a counter in its last three bytes; the end-of-pool test takes that same step
 * and looks for a count of zero.
 */
#include "patch/autoload/node_id.h"

#include <algorithm>
#include <cstddef>

NodeIdBytes NextNodeId(const NodeIdBytes& nodeId) {
  NodeIdBytes next = nodeId;
  for (std::size_t i = 5; i >= 4; --i) {
    if (next[i] != 0xFF) {
      ++next[i];
      return next;
    }
    next[i] = 0x00;
  }
  // Byte 3 never takes 0xFF, and its carry never reaches the prefix.
  next[3] = next[3] >= 0xFE ? 0x00 : static_cast<uint8_t>(next[3] + 1);
  return next;
}

bool NodeIdPoolUsedUp(const NodeIdBytes& nodeId) {
  const NodeIdBytes next = NextNodeId(nodeId);
  return next[3] == 0 && next[4] == 0 && next[5] == 0;
}

bool IsStationNodeId(std::span<const uint8_t> nodeId) {
  constexpr uint8_t kGroupAddressBit = 0x01;
  // The size is tested first, so nodeId[0] is not read from an empty span.
  return nodeId.size() == 6 && (nodeId[0] & kGroupAddressBit) == 0 &&
         std::ranges::any_of(nodeId, [](uint8_t b) { return b != 0; });
}
