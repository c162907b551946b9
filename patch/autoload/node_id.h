// Node IDs handed out one after the other: bytes 0-2 (the vendor prefix) never change, the
// count runs in bytes 3-5 with byte 3 skipping 0xFF.
#ifndef PATCH_AUTOLOAD_NODE_ID_H
#define PATCH_AUTOLOAD_NODE_ID_H

#include <array>
#include <cstdint>
#include <span>

using NodeIdBytes = std::array<uint8_t, 6>;

// 02 C5 A1 68 00 FF is followed by 02 C5 A1 68 01 00; 02 C5 A1 FE FF FF by 02 C5 A1 00 00 00.
NodeIdBytes NextNodeId(const NodeIdBytes& nodeId);

// True when `nodeId` (six bytes) can be an adapter's own station address: not a group address
// (which all ones is too) and not all zeros, the address of no station.
bool IsStationNodeId(std::span<const uint8_t> nodeId);

// True when the node ID is the last of its prefix: the next one wraps round to 00 00 00 and
// would hand out node IDs again that were handed out before.
bool NodeIdPoolUsedUp(const NodeIdBytes& nodeId);

#endif  // PATCH_AUTOLOAD_NODE_ID_H
