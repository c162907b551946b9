// USB string descriptors as items hold them: the full form with 16-bit characters, or the
// compact form (0xFF marker, then the descriptor head and 8-bit characters) that the chip
// expands itself. HwSuppDescVer picks the form.
#ifndef PATCH_AUTOLOAD_STRING_DESCRIPTOR_H
#define PATCH_AUTOLOAD_STRING_DESCRIPTOR_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "patch/base/config_item.h"

struct DescriptorBytes {
  std::array<uint8_t, kItemDataBytes> bytes{};
  uint8_t length = 0;
};

// Bytes of the descriptor of `name` in the form for `hwSuppDescVer`: below 2
// [2 + 2L, 0x03, c1, 0x00, ...] (2 + 2L bytes), else [0xFF, 2 + 2L, 0x03, c1, c2, ...]
// (L + 3 bytes). None when it would not fit an item.
std::optional<DescriptorBytes> BuildStringDescriptor(std::string_view name, uint8_t hwSuppDescVer);

// Most characters a descriptor of the form for `hwSuppDescVer` can hold in an item.
size_t MaxDescriptorChars(uint8_t hwSuppDescVer);

#endif  // PATCH_AUTOLOAD_STRING_DESCRIPTOR_H
