// Register reads and writes as register requests of the diagnostic library. A transfer may
// start at any address: requests are made from the double word below it, and a transfer that
// would pass MaxRegSizeRW is split in two. Reads are retried; writes are not.
#ifndef PATCH_DEVICE_DIRECT_ACCESS_H
#define PATCH_DEVICE_DIRECT_ACCESS_H

#include <cstdint>

#include "patch/base/io_request.h"

// A read is tried this many times at most (types that retry), with no delay between tries.
inline constexpr uint32_t kDirectReadAttempts = 5;

// Reads `length` bytes at `address` into `buffer`. Returns the library's status: non-zero for
// success, 0 for failure. A failure of a REG_*_SKIP_FAIL type returns 1. A length above
// MaxRegSizeRW fails at once, without a transfer.
uint32_t DirectRead(const IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                    uint8_t* buffer, uint16_t length);

// Writes `length` bytes of `data` at `address`, with byte enables that let through exactly
// those bytes. Same results as DirectRead; never retried.
uint32_t DirectWrite(const IoRequest* context, Adapter* adapter, uint8_t type, uint16_t address,
                     const uint8_t* data, uint16_t length);

#endif  // PATCH_DEVICE_DIRECT_ACCESS_H
