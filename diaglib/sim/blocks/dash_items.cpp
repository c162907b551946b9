/*
 * Serves the DASH items from a byte store. Claims picks out direct requests by their address,
 * IndexOf builds the item index from two request fields, and FindDashItem turns it into a table
 * slot whose offset, capacity and write flag bound the copy in Read and Write. A refused request
 * returns false and copies nothing.
 */
#include "diaglib/sim/blocks/dash_items.h"

#include <array>
#include <cstring>

namespace kvsim {
namespace {

// clang-format off
constexpr std::array<DashItemSlot, 5> kSlots{{
  {kDashFirmwareVersion, 0,  20, false},
  {kDashNodeId,          32, 6,  true},
  {kDashVid,             48, 2,  true},
  {kDashPid,             56, 2,  true},
  {kDashProduct,         64, 64, true},
}};
// clang-format on

}  // namespace

std::span<const DashItemSlot> DashItemSlots() {
  return kSlots;
}

const DashItemSlot* FindDashItem(uint16_t index) {
  for (const DashItemSlot& slot : kSlots) {
    if (slot.index == index) {
      return &slot;
    }
  }
  return nullptr;
}

uint16_t DashItems::IndexOf(const KvlRegRequest& request) {
  return static_cast<uint16_t>(request.ByteEnable | (request.Space << 8));
}

bool DashItems::Claims(const KvlRegRequest& request) const {
  return request.Address == KVL_DASH_DIRECT_TAG;
}

bool DashItems::Read(KvlRegRequest& request) {
  const DashItemSlot* slot = FindDashItem(IndexOf(request));
  // The whole slot must fit the store, whatever Length asks for: the product item needs 64 + 64 =
  // 128 bytes, so a shorter store refuses even a 2-byte read of it.
  if (slot == nullptr || request.Length == 0 || request.Length > slot->capacity ||
      slot->offset + slot->capacity > store_.size()) {
    return false;
  }
  std::memcpy(request.Data, store_.data() + slot->offset, request.Length);
  return true;
}

bool DashItems::Write(const KvlRegRequest& request) {
  const DashItemSlot* slot = FindDashItem(IndexOf(request));
  if (slot == nullptr || !slot->writable || request.Length == 0 ||
      request.Length > slot->capacity || slot->offset + slot->capacity > store_.size()) {
    return false;
  }
  std::memcpy(store_.data() + slot->offset, request.Data, request.Length);
  return true;
}

}  // namespace kvsim
