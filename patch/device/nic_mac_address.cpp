/*
 * Picks a node ID and writes it both to the registers that hold it and to the live ones. The
 * source is settled first: this run's table if it applies, otherwise a read of the holding
 * registers. The 3320 path works between USBConfigEnable and USBConfigDisable and lets a control
 * bit choose the PLA or the USB holding registers, while the 3330 path uses the PLA ones directly.
 * A failed transfer skips the remaining reads and writes of the ID and makes the result 0.
 */
#include "patch/device/nic_mac_address.h"

#include "patch/base/command_codes.h"
#include "patch/device/config_gates.h"
#include "patch/device/guarded_access.h"
#include "patch/device/node_id_registers.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_type.h"

namespace {

// Looks only at the table of the current target, so an EEPROM write does not count in an eFuse
// run. When it returns false, id is untouched.
bool ProgrammedNodeId(const IoRequest* context, NodeId& id) {
  const bool efuse = (context->PgTarget & PG_TARGET_EFUSE) != 0;
  const uint32_t written = efuse ? context->Efuse.NodeIdWritten : context->Eeprom.NodeIdWritten;
  if (written == 0 && context->Command != CMD_NODE_ID) {
    return false;
  }
  id = efuse ? context->Efuse.NodeId : context->Eeprom.NodeId;
  return true;
}

// The node ID to load: the programmed one, else the one in `held`.
bool NodeIdToLoad(IoRequest* context, Adapter* adapter, AddressRegisters held, NodeId& id) {
  return ProgrammedNodeId(context, id) || ReadNodeIdRegisters(context, adapter, held, id);
}

bool Update3320(IoRequest* context, Adapter* adapter) {
  if (USBConfigEnable(context, adapter) == 0) {
    return false;
  }
  uint32_t control = 0;
  NodeId id{};
  // If this read fails, the choice of held below has no effect: done is false, and the chain stops
  // before it touches either register set.
  bool done = ReadRegDword(context, adapter, REG_USB, kUsbNodeIdControl, control) != 0;
  const AddressRegisters held = (control & kUsbNodeIdSelect) != 0 ? kUsbNodeId : kPlaNodeId;
  done = done && NodeIdToLoad(context, adapter, held, id) &&
         WriteNodeIdRegisters(context, adapter, held, id) &&
         WriteNodeIdRegisters(context, adapter, kLiveNodeId, id);
  // USBConfigDisable stands first so that it runs after a failure too; with done in front, a
  // failed write would skip it.
  return USBConfigDisable(context, adapter) != 0 && done;
}

// The 3330 family writes the four-byte halves first, then the two-byte ones.
bool Update3330(IoRequest* context, Adapter* adapter) {
  NodeId id{};
  if (!NodeIdToLoad(context, adapter, kPlaNodeId, id)) {
    return false;
  }
  // For 02 C5 A1 68 00 01 the first half is 02 C5 A1 68 and the tail is 00 01.
  const uint8_t* tail = id.data() + 4;
  return WriteRegs(context, adapter, REG_PLA, kPlaNodeId.low, id.data(), 4) != 0 &&
         WriteRegs(context, adapter, REG_PLA, kLiveNodeId.low, id.data(), 4) != 0 &&
         WriteRegs(context, adapter, REG_PLA, kPlaNodeId.low + 4, tail, 2) != 0 &&
         WriteRegs(context, adapter, REG_PLA, kLiveNodeId.low + 4, tail, 2) != 0;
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
