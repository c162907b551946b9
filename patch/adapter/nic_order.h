// The numbering of the accepted adapters: a stable order by USB hub and port, so that an
// adapter keeps its "NIC number" from run to run while the station's wiring stays the same.
#ifndef PATCH_ADAPTER_NIC_ORDER_H
#define PATCH_ADAPTER_NIC_ORDER_H

#include <cstdint>
#include <span>

#include "patch/base/io_request.h"

// OsVersion below this (systems older than Vista) report no usable hub and port numbers.
inline constexpr uint32_t kFirstOsWithPorts = 4;
// Hub and port numbers of an adapter whose position is not known.
inline constexpr uint16_t kUnknownPosition = 0xFFFF;

// Orders device paths by what follows their first "{" (the whole path when there is none),
// 16-bit character by character within the path field: negative, 0 or positive.
int CompareDevicePaths(const uint16_t* a, const uint16_t* b);

// Places the first `count` adapters of `table` into Adapters, ordered by hub and then port
// (by device path on old systems or when some adapter has no position); equal keys keep the
// table's order. Sets each placed adapter's NicIndex to its position and HandleOpen.
void SortNICNumber(IoRequest* context, std::span<const Adapter> table, uint32_t count);

#endif  // PATCH_ADAPTER_NIC_ORDER_H
