// The DASH controller's configuration items (firmware version, node ID, VID, PID, product
// string), which the 3480 keeps in its own store and serves through direct requests: the request
// address is the tag 0x3320 and bytes 4-5 hold the item index.
#ifndef KVSIM_BLOCKS_DASH_ITEMS_H
#define KVSIM_BLOCKS_DASH_ITEMS_H

#include <cstdint>
#include <span>

#include "diaglib/sim/chip/chip.h"

namespace kvsim {

struct DashItemSlot {
  uint16_t index;     // item index of the direct request
  uint32_t offset;    // place in the item store (dash.bin)
  uint32_t capacity;  // bytes
  bool writable;
};

inline constexpr uint16_t kDashFirmwareVersion = 1;
inline constexpr uint16_t kDashNodeId = 2;
inline constexpr uint16_t kDashVid = 3;
inline constexpr uint16_t kDashPid = 4;
inline constexpr uint16_t kDashProduct = 5;
inline constexpr uint32_t kDashStoreSize = 128;

std::span<const DashItemSlot> DashItemSlots();
const DashItemSlot* FindDashItem(uint16_t index);

class DashItems : public RequestHandler {
 public:
  explicit DashItems(std::span<uint8_t> store) : store_(store) {}

  bool Claims(const KvlRegRequest& request) const override;
  // Reads or writes the first Length bytes of the item; a length beyond the item's capacity,
  // an unknown index or a write to a read-only item is refused.
  bool Read(KvlRegRequest& request) override;
  bool Write(const KvlRegRequest& request) override;

  static uint16_t IndexOf(const KvlRegRequest& request);

 private:
  std::span<uint8_t> store_;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_DASH_ITEMS_H
