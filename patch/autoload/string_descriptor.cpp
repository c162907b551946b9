/*
 * Turns a name into the bytes of a USB string descriptor as an item holds it. The length limit is
 * checked before anything is written, which keeps the writes inside the fixed buffer, and limit
 * and builder take the form from the same version test.
 */
#include "patch/autoload/string_descriptor.h"

namespace {

constexpr uint8_t kStringDescriptorType = 0x03;
constexpr uint8_t kCompactMarker = 0xFF;

bool CompactForm(uint8_t hwSuppDescVer) {
  return hwSuppDescVer >= 2;
}

}  // namespace

// 126 characters give a length byte of 254; 127 would give 256, which wraps to 0.
size_t MaxDescriptorChars(uint8_t hwSuppDescVer) {
  // The descriptor's own length byte (2 + 2L) must fit 8 bits too.
  return CompactForm(hwSuppDescVer) ? std::min<size_t>(kItemDataBytes - 3, 126)
                                    : (kItemDataBytes - 2) / 2;
}

std::optional<DescriptorBytes> BuildStringDescriptor(std::string_view name, uint8_t hwSuppDescVer) {
  if (name.size() > MaxDescriptorChars(hwSuppDescVer)) {
    return std::nullopt;
  }
  DescriptorBytes out;
  // Counts the expanded descriptor in both forms: three characters give 8, though the compact item
  // stores only 6 bytes.
  const auto descriptorLength = static_cast<uint8_t>(2 + 2 * name.size());
  size_t at = 0;
  if (CompactForm(hwSuppDescVer)) {
    out.bytes[at++] = kCompactMarker;
    out.bytes[at++] = descriptorLength;
    out.bytes[at++] = kStringDescriptorType;
    for (char c : name) {
      out.bytes[at++] = static_cast<uint8_t>(c);
    }
  } else {
    out.bytes[at++] = descriptorLength;
    out.bytes[at++] = kStringDescriptorType;
    for (char c : name) {
      out.bytes[at++] = static_cast<uint8_t>(c);
      out.bytes[at++] = 0x00;
    }
  }
  out.length = static_cast<uint8_t>(at);
  return out;
}
