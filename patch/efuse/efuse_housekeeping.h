// The byte chips' housekeeping bytes behind the main area: an error status byte (a flag of
// EfuseIoErr burns its bit) and a 16-step write counter in two bytes (one bit burnt per run
// that wrote something). DWORD chips have neither; every operation leaves them alone.
#ifndef PATCH_EFUSE_EFUSE_HOUSEKEEPING_H
#define PATCH_EFUSE_EFUSE_HOUSEKEEPING_H

#include <cstdint>

#include "patch/base/io_request.h"

uint16_t EfuseStatusBytePosition(const IoRequest* context);
// `which` 0: the first write-count byte, 1: the second.
uint16_t EfuseWriteCountPosition(const IoRequest* context, uint32_t which);

// Burns the flags of EfuseIoErr into the status byte (only when that changes it).
uint32_t WrEfuseIoErrToNic(IoRequest* context, Adapter* adapter);
// Burns one more bit of the write counter; nothing once all 16 are burnt.
uint32_t CountEfuseWritingNum(IoRequest* context, Adapter* adapter);
void ShowEfuseIoErr(IoRequest* context, Adapter* adapter);
void ShowEfuseWriteCount(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EFUSE_EFUSE_HOUSEKEEPING_H
