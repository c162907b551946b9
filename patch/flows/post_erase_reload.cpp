/*
 * Chooses a node ID and writes it to the live address registers and to those holding the chip's
 * current address. An ID parsed from the eFuse wins; otherwise the current registers are read and
 * their value is written back to both places. The chip family decides where the current address
 * lies and how the writes are split.
 */
#include "patch/flows/post_erase_reload.h"

#include <algorithm>

#include "patch/base/config_item.h"
#include "patch/base/efuse_items.h"
#include "patch/device/config_gates.h"
#include "patch/device/guarded_access.h"
#include "patch/device/node_id_registers.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_nic_items.h"

namespace {

// The eFuse's node ID when it holds one.
bool EfuseNodeId(IoRequest* context, Adapter* adapter, NodeId& id) {
  InitEfuseItemTables(context);
  if (SetEFuseTableFromNicWithoutRepair(context, adapter) != 0) {
    return false;
  }
  const ConfigItem* item = FindItem(EfuseNicItems(context->Efuse), ItemId::NodeId);
  // On false `id` is left as it was; a failed parse and an eFuse without a node ID both lead to
  // the register fallback.
  if (item == nullptr || item->Valid == 0) {
    return false;
  }
  std::copy_n(item->Data.begin(), id.size(), id.begin());
  return true;
}

void Reload3320(IoRequest* context, Adapter* adapter, bool fromEfuse, NodeId id) {
  USBConfigEnable(context, adapter);
  uint32_t control = 0;
  if (ReadRegDword(context, adapter, REG_USB, kUsbNodeIdControl, control) != 0) {
    const AddressRegisters current = (control & kUsbNodeIdSelect) != 0 ? kUsbNodeId : kPlaNodeId;
    // Non-zero means success here, unlike the eFuse parse. With an eFuse ID the read is skipped;
    // if a needed read fails, nothing is written.
    if (fromEfuse || ReadNodeIdRegisters(context, adapter, current, id)) {
      WriteNodeIdRegisters(context, adapter, current, id);
      WriteNodeIdRegisters(context, adapter, kLiveNodeId, id);
    }
  }
  USBConfigDisable(context, adapter);
}

// The four-byte halves first, then the two-byte ones, live registers before the current ones.
void Reload3330(IoRequest* context, Adapter* adapter, bool fromEfuse, NodeId id) {
  if (!fromEfuse && !ReadNodeIdRegisters(context, adapter, kPlaNodeId, id)) {
    return;
  }
  const uint8_t* tail = id.data() + 4;
  // The chain stops at the first failed write. For 02 4B 56 00 00 20, `low` takes 02 4B 56 00 and
  // `low + 4` takes 00 20.
  if (WriteRegs(context, adapter, REG_PLA, kLiveNodeId.low, id.data(), 4) != 0 &&
      WriteRegs(context, adapter, REG_PLA, kLiveNodeId.low + 4, tail, 2) != 0 &&
      WriteRegs(context, adapter, REG_PLA, kPlaNodeId.low, id.data(), 4) != 0) {
    WriteRegs(context, adapter, REG_PLA, kPlaNodeId.low + 4, tail, 2);
  }
}

}  // namespace

void Update_MAC_NODEID_EFUSE(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "Update_MAC_NODEID_EFUSE");
  PLAConfigEnable(context, adapter);
  NodeId id{};
  const bool fromEfuse = EfuseNodeId(context, adapter, id);
  switch (adapter->Family) {
    case FAMILY_3320:
      Reload3320(context, adapter, fromEfuse, id);
      break;
    case FAMILY_3330:
    case FAMILY_3360:
      Reload3330(context, adapter, fromEfuse, id);
      break;
    default:
      break;
  }
  PLAConfigDisable(context, adapter);
}
