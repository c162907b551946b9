// Writing the configuration into the eFuse: every item of EfuseCfgTable that is present and
// changed becomes autoload records appended to the main area. Nothing is overwritten: only the
// node-ID and serial-number bytes the eFuse does not hold yet are written, and a long string
// is written only when both of its records fit.
#ifndef PATCH_EFUSE_EFUSE_CFG_WRITER_H
#define PATCH_EFUSE_EFUSE_CFG_WRITER_H

#include <cstdint>

#include "patch/base/config_item.h"
#include "patch/base/io_request.h"

// 0 or the first failure's code; records of earlier items stay in the eFuse.
uint32_t WriteCfgToEfuse(IoRequest* context, Adapter* adapter);

// The refusals of WriteCfgToEfuse and of the room check before it, with their messages and
// codes, for the changed items against what the eFuse holds (the changed flags counted): a
// node ID that is a group address or held whole, a serial number of the wrong form or held
// whole, no room left after the patch, no room for a long string's two records where it
// would go, no room for the whole estimate. Reads nothing; 0 or the first refusal.
uint32_t CheckCfgForEfuse(IoRequest* context, Adapter* adapter);

// Bytes the changed items and the marked patch entries will take; prints
// "Program %ld Bytes to EFuse.\n".
uint32_t EstimateEfuseBytes(IoRequest* context, Adapter* adapter);

// Leading node-ID (6 bytes) or serial-number bytes the eFuse already holds with the same value.
uint32_t HeldLeadingBytes(IoRequest& context, ItemId id, uint32_t limit);

#endif  // PATCH_EFUSE_EFUSE_CFG_WRITER_H
