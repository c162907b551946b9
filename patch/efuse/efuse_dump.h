// Reading the whole eFuse into EfuseImage (and EfuseShadow), and printing it. The reader
// follows records from the area's skip byte and stops reading an area at its End-of-autoload
// byte (bytes not read stay 0xFF); /dump reads every byte.
#ifndef PATCH_EFUSE_EFUSE_DUMP_H
#define PATCH_EFUSE_EFUSE_DUMP_H

#include <cstdint>

#include "patch/base/io_request.h"

// 0 or the first read failure's code (the bytes not read stay 0xFF).
uint32_t DumpEFuse(IoRequest* context, Adapter* adapter, bool print, bool shadow);

#endif  // PATCH_EFUSE_EFUSE_DUMP_H
