/*
 * Numbers the adapters by sorting a list of indexes and then copying the table entries into the
 * context's slots in that order. The key is hub and port, or the device path when positions cannot
 * be used for the whole set.
 */
#include "patch/adapter/nic_order.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "patch/base/print.h"

namespace {

// Where the comparison of a path starts: after its first "{".
uint32_t PathKeyStart(const uint16_t* path) {
  // Bounded by the field as well as by the zero, since a full field has no terminator. "ab{1}"
  // gives 3.
  for (uint32_t i = 0; i < KVL_DEVICE_PATH_CHARS && path[i] != 0; ++i) {
    if (path[i] == '{') {
      return i + 1;
    }
  }
  return 0;
}

// An adapter counts as unknown only when both numbers are. One such adapter puts the whole set in
// path order, so two kinds of key are never mixed.
bool HasUnknownPosition(std::span<const Adapter> adapters) {
  return std::any_of(adapters.begin(), adapters.end(), [](const Adapter& a) {
    return a.Device.PortNo == kUnknownPosition && a.Device.HubNo == kUnknownPosition;
  });
}

}  // namespace

int CompareDevicePaths(const uint16_t* a, const uint16_t* b) {
  uint32_t i = PathKeyStart(a);
  uint32_t j = PathKeyStart(b);
  for (; i < KVL_DEVICE_PATH_CHARS && j < KVL_DEVICE_PATH_CHARS; ++i, ++j) {
    if (a[i] != b[j]) {
      return a[i] < b[j] ? -1 : 1;
    }
    if (a[i] == 0) {
      return 0;
    }
  }
  return 0;
}

void SortNICNumber(IoRequest* context, std::span<const Adapter> table, uint32_t count) {
  Report(context, DBG_TRACE, 0, "SortNICNumber...\n");
  // Keeps first() within the table and the writes below within the slots.
  count = std::min<uint32_t>({count, static_cast<uint32_t>(table.size()), kAdapterSlots});
  const std::span<const Adapter> found = table.first(count);
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  if (context->OsVersion < kFirstOsWithPorts || HasUnknownPosition(found)) {
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
      return CompareDevicePaths(found[x].Device.DevicePath, found[y].Device.DevicePath) < 0;
    });
  } else {
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
      const KvlDeviceEntry& a = found[x].Device;
      const KvlDeviceEntry& b = found[y].Device;
      return a.HubNo != b.HubNo ? a.HubNo < b.HubNo : a.PortNo < b.PortNo;
    });
  }
  for (uint32_t position = 0; position < count; ++position) {
    Adapter& placed = context->Adapters[position];
    // `table` must not overlap Adapters, because a slot overwritten here may still be the source
    // of a later one.
    placed = found[order[position]];
    placed.NicIndex = position;
    placed.HandleOpen = 1;
  }
}
