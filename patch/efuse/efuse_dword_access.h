// DWORD access to the eFuse of the DWORD chips: a command register (0xDD04) with read and
// program requests for a DWORD index, a data register (0xDD00) and, on chips with backup
// banks, the raw DWORDs of both blocks (0xDD12, 0xDD16). The program-enable bits are set
// around every access. Results are 0 or a PgResult code; byte chips get
// E_PG_EFUSE_CHANNEL_ACCESS with nothing touched.
#ifndef PATCH_EFUSE_EFUSE_DWORD_ACCESS_H
#define PATCH_EFUSE_EFUSE_DWORD_ACCESS_H

#include <cstdint>

#include "patch/base/io_request.h"

// Highest DWORD address: the index has 9 bits (block 0 and block 1).
inline constexpr uint16_t kEfuseDwordLast = 0x7FC;

// Reads the DWORD holding byte `address`. With EfuseBackupBank the two bank values are kept
// in EfuseBk0Image and EfuseBk1Image (DWORD indexes below 256).
uint32_t EFuseReadDword(IoRequest* context, Adapter* adapter, uint16_t address, uint32_t& value);

// Programs `value` as the complete new content of the DWORD at `address` (a multiple of 4)
// and reads it back: success only when the chip then reads `value`. Kept in EfuseShadow.
uint32_t EFuseWriteDword(IoRequest* context, Adapter* adapter, uint16_t address, uint32_t value);

#endif  // PATCH_EFUSE_EFUSE_DWORD_ACCESS_H
