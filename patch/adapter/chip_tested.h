// Has the chip passed its production test? Production test leaves a marker record in the
// eFuse's internal area; a chip without one is accepted only while its eFuse is still in the
// default format, and then counts as an engineering sample.
#ifndef PATCH_ADAPTER_CHIP_TESTED_H
#define PATCH_ADAPTER_CHIP_TESTED_H

#include <cstdint>

#include "patch/base/io_request.h"

// Needs the chip profile of the adapter. 0, or E_PG_CHIP_NOT_TESTED when the chip has no
// marker and its eFuse is not in the default format. Sets EngineeringSample for the
// engineering-sample marker and for an unmarked chip in the default format.
uint32_t CheckChipTested(IoRequest* context, Adapter* adapter);

// The default-format check: every unused word after the content of the main and the internal
// area (`mainEnd`, `internalEnd`: their End-of-autoload positions) must still show its
// marker bit. True when both scans reach their end; false at the first cleared marker bit or
// failed read.
bool CheckDefaultEfuseFormat(IoRequest* context, Adapter* adapter, uint32_t mainEnd,
                             uint32_t internalEnd);

#endif  // PATCH_ADAPTER_CHIP_TESTED_H
