// The eFuse seek's byte reader over the adapter's eFuse: a byte the content shadow holds comes
// from there (it is what the chip read in this run), any other from the chip.
#ifndef PATCH_EFUSE_EFUSE_DEVICE_READER_H
#define PATCH_EFUSE_EFUSE_DEVICE_READER_H

#include "patch/base/io_request.h"
#include "patch/efuse/efuse_seek.h"

EfuseByteReader EfuseDeviceReader(IoRequest* context, Adapter* adapter);

#endif  // PATCH_EFUSE_EFUSE_DEVICE_READER_H
