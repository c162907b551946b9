// Byte access to the eFuse. Byte chips read and program a word through register 0xDD00;
// DWORD chips read a byte out of its DWORD and cannot program single bytes.
// Results are 0 or a PgResult code. A failure on a lost adapter sets EfuseDeviceLost.
#ifndef PATCH_EFUSE_EFUSE_ACCESS_H
#define PATCH_EFUSE_EFUSE_ACCESS_H

#include <array>
#include <cstdint>

#include "patch/base/io_request.h"

// Highest byte address of the byte chips' array: their word address has 7 bits.
inline constexpr uint16_t kEfuseByteChipLast = 0xFF;

// What one read command returns: a byte chip's word, a DWORD chip's DWORD.
struct EfuseUnit {
  uint16_t first = 0;  // the address of its first byte
  uint8_t count = 0;
  std::array<uint8_t, 4> bytes{};
};

// Reads the unit that holds byte `address` from the chip. What it returns is kept in the
// content shadow (see patch/base/efuse_content_shadow.h).
uint32_t EFuseReadUnit(IoRequest* context, Adapter* adapter, uint16_t address, EfuseUnit& unit);

// Reads byte `address` from the chip (its whole unit, kept in the content shadow).
uint32_t EFuseRead(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t& value);

// Programs the bits of `value` that are 0 and still 1 in the eFuse, then reads the byte back:
// success only when it equals `value`. A byte that needs a 0 bit back at 1 therefore fails
// (E_PG_EFUSE_WRITE). DWORD chips: E_PG_EFUSE_CHANNEL_ACCESS, nothing touched. The value is
// kept in EfuseShadow.
uint32_t EFuseWrite(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t value);

#endif  // PATCH_EFUSE_EFUSE_ACCESS_H
