// The adapters whose drivers the tool looks after: hardware-ID prefixes of the vendor's own
// adapters and of partner adapters built on its chips. Configuration data.
#ifndef PATCH_HOST_SUPPORTED_ADAPTERS_H
#define PATCH_HOST_SUPPORTED_ADAPTERS_H

#include <array>
#include <string_view>

inline constexpr size_t kSupportedAdapterCount = 50;

extern const std::array<std::string_view, kSupportedAdapterCount> kSupportedAdapterIds;

// The first list entry that begins `componentId` (letter case aside), or an empty view.
std::string_view FindSupportedAdapter(std::string_view componentId);

#endif  // PATCH_HOST_SUPPORTED_ADAPTERS_H
