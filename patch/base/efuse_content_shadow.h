// What this run has read of one adapter's eFuse, kept so that the record seeks walk the
// content once instead of reading the chip again for every record. A byte is held only when
// a read of the chip returned it (a burn's read-back included); the eFuse access layer forgets
// the bytes a burn touches before it burns, and drops everything on any failure, so a held
// byte is always what the chip reads now. Plain data: a parallel job copies it byte for byte.
#ifndef PATCH_BASE_EFUSE_CONTENT_SHADOW_H
#define PATCH_BASE_EFUSE_CONTENT_SHADOW_H

#include <array>
#include <cstdint>

// Byte addresses the eFuse commands reach: block 0 and block 1 of the DWORD chips.
inline constexpr uint32_t kEfuseShadowBytes = 2048;

struct EfuseContentShadow {
  // The adapter the held bytes were read from; null: nothing held.
  const void* owner;
  std::array<uint8_t, kEfuseShadowBytes> value;
  std::array<uint8_t, kEfuseShadowBytes> held;

  void Drop() {
    owner = nullptr;
    held.fill(0);
  }
  bool Holds(const void* adapter, uint32_t position) const {
    return owner == adapter && position < kEfuseShadowBytes && held[position] != 0;
  }
  // Bytes a read of `adapter`'s chip returned; another adapter's bytes are dropped first.
  void Learn(const void* adapter, uint32_t first, const uint8_t* bytes, uint32_t count) {
    if (owner != adapter) {
      Drop();
      owner = adapter;
    }
    for (uint32_t i = 0; i < count && first + i < kEfuseShadowBytes; ++i) {
      value[first + i] = bytes[i];
      held[first + i] = 1;
    }
  }
  void Forget(uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count && first + i < kEfuseShadowBytes; ++i) {
      held[first + i] = 0;
    }
  }
};

#endif  // PATCH_BASE_EFUSE_CONTENT_SHADOW_H
