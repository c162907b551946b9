// Finding the adapters: the library lists the USB network devices, each usable one is opened
// and (in identify mode) identified, and the accepted ones are numbered by hub and port.
#ifndef PATCH_ADAPTER_ADAPTER_SEARCH_H
#define PATCH_ADAPTER_ADAPTER_SEARCH_H

#include <cstdint>

#include "patch/base/io_request.h"

// Code of a search that accepted more than kMaxAdapters adapters (it has no result text).
inline constexpr uint32_t kTooManyAdapters = 30;
// The library's adapter information is asked for at most this many times.
inline constexpr uint32_t kAdapterInfoAttempts = 5;

enum class SearchMode : uint8_t {
  kOpenOnly = 0,  // handles only, for restarting the adapters
  kIdentify = 1,  // identify each chip and list the accepted adapters
};

// 0 with AdapterCount and Adapters set and every accepted adapter's handle open (HandleOpen).
// Otherwise E_PG_GET_IODEVICE_FAIL, E_PG_NIC_NOT_EXIST (nothing usable), E_PG_API_OPEN_ERROR,
// E_PG_OBTAIN_NIC_INFO_ERROR, kTooManyAdapters (the handles opened are closed again), or in
// identify mode the code of the first adapter the listing refuses (its handles stay open for
// the caller to close). Every failure's result line is printed (with /log) before it returns.
uint32_t SearchAdapters(IoRequest* context, SearchMode mode);

// Reads the description, MAC address, hub and port of listed device `deviceIndex` (opened),
// asking up to kAdapterInfoAttempts times, kRetryWaitMs apart. 1 on success, else 0.
uint32_t MPGetAdapterInfo(IoRequest* context, uint32_t deviceIndex);

#endif  // PATCH_ADAPTER_ADAPTER_SEARCH_H
