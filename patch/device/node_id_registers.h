// The registers that hold a node ID: six bytes, written and read as a four-byte and a two-byte
// half. Shared by the steps that load a node ID into the chip.
#ifndef PATCH_DEVICE_NODE_ID_REGISTERS_H
#define PATCH_DEVICE_NODE_ID_REGISTERS_H

#include <array>
#include <cstdint>

#include "patch/base/io_request.h"
#include "patch/device/register_type.h"

using NodeId = std::array<uint8_t, 6>;

// Where a node ID lives: its first four bytes at `low`, the last two at `low` + 4.
struct AddressRegisters {
  uint8_t type;
  uint16_t low;
};

// The PLA register of the node ID's first byte: where the chip runs with it, and where content
// records put it.
inline constexpr uint16_t kNodeIdRegister = 0xC000;

inline constexpr AddressRegisters kLiveNodeId{REG_PLA, kNodeIdRegister};
inline constexpr AddressRegisters kPlaNodeId{REG_PLA, 0xD000};
inline constexpr AddressRegisters kUsbNodeId{REG_USB, 0xC2F0};  // 3320 family, 0xC2F4 bit 16
inline constexpr uint16_t kUsbNodeIdControl = 0xC2F4;
inline constexpr uint32_t kUsbNodeIdSelect = 1u << 16;

// Both return false at the first failed transfer (a failed first half leaves the second alone).
bool ReadNodeIdRegisters(IoRequest* context, Adapter* adapter, AddressRegisters at, NodeId& id);
bool WriteNodeIdRegisters(IoRequest* context, Adapter* adapter, AddressRegisters at,
                          const NodeId& id);

#endif  // PATCH_DEVICE_NODE_ID_REGISTERS_H
