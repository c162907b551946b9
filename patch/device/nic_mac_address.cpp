#include "patch/device/nic_mac_address.h"

#include <array>

#include "patch/device/config_gates.h"
#include "patch/device/guarded_access.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_type.h"
#include "patch/run/command_codes.h"

namespace {

using NodeId = std::array<uint8_t, 6>;

// Where a node ID lives: its first four bytes at `low`, the last two at `low` + 4.
struct AddressRegisters {
  uint8_t type;
  uint16_t low;
};

constexpr AddressRegisters kLive{REG_PLA, 0xC000};
constexpr AddressRegisters kPlaNodeId{REG_PLA, 0xD000};
constexpr AddressRegisters kUsbNodeId{REG_USB, 0xC2F0};  // 3320 family with 0xC2F4 bit 16

constexpr uint16_t kUsbNodeIdControl = 0xC2F4;
constexpr uint32_t kUsbNodeIdSelect = 1u << 16;

bool ProgrammedNodeId(const IoRequest* context, NodeId& id) {
  const bool efuse = (context->PgTarget & PG_TARGET_EFUSE) != 0;
  const uint32_t written = efuse ? context->Efuse.NodeIdWritten : context->Eeprom.NodeIdWritten;
  if (written == 0 && context->Command != CMD_NODE_ID) {
    return false;
  }
  id = efuse ? context->Efuse.NodeId : context->Eeprom.NodeId;
  return true;
}

bool ReadNodeId(IoRequest* context, Adapter* adapter, AddressRegisters at, NodeId& id) {
  return ReadRegs(context, adapter, at.type, at.low, id.data(), 4) != 0 &&
         ReadRegs(context, adapter, at.type, static_cast<uint16_t>(at.low + 4), id.data() + 4, 2) !=
             0;
}

// The node ID to load: the programmed one, else the one in `held`.
bool NodeIdToLoad(IoRequest* context, Adapter* adapter, AddressRegisters held, NodeId& id) {
  return ProgrammedNodeId(context, id) || ReadNodeId(context, adapter, held, id);
}

bool WriteNodeId(IoRequest* context, Adapter* adapter, AddressRegisters at, const NodeId& id) {
  return WriteRegs(context, adapter, at.type, at.low, id.data(), 4) != 0 &&
         WriteRegs(context, adapter, at.type, static_cast<uint16_t>(at.low + 4), id.data() + 4,
                   2) != 0;
}

bool Update3320(IoRequest* context, Adapter* adapter) {
  if (USBConfigEnable(context, adapter) == 0) {
    return false;
  }
  uint32_t control = 0;
  NodeId id{};
  bool done = ReadRegDword(context, adapter, REG_USB, kUsbNodeIdControl, control) != 0;
  const AddressRegisters held = (control & kUsbNodeIdSelect) != 0 ? kUsbNodeId : kPlaNodeId;
  done = done && NodeIdToLoad(context, adapter, held, id) &&
         WriteNodeId(context, adapter, held, id) && WriteNodeId(context, adapter, kLive, id);
  return USBConfigDisable(context, adapter) != 0 && done;
}

// The 3330 family writes the four-byte halves first, then the two-byte ones.
bool Update3330(IoRequest* context, Adapter* adapter) {
  NodeId id{};
  if (!NodeIdToLoad(context, adapter, kPlaNodeId, id)) {
    return false;
  }
  const uint8_t* tail = id.data() + 4;
  return WriteRegs(context, adapter, REG_PLA, kPlaNodeId.low, id.data(), 4) != 0 &&
         WriteRegs(context, adapter, REG_PLA, kLive.low, id.data(), 4) != 0 &&
         WriteRegs(context, adapter, REG_PLA, kPlaNodeId.low + 4, tail, 2) != 0 &&
         WriteRegs(context, adapter, REG_PLA, kLive.low + 4, tail, 2) != 0;
}

}  // namespace

uint32_t UpdateNicMacAddress(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "UpdateNicMacAddress");
  switch (adapter->Family) {
    case FAMILY_3320:
      return Update3320(context, adapter) ? 1 : 0;
    case FAMILY_3330:
      return Update3330(context, adapter) ? 1 : 0;
    default:
      return 1;
  }
}
