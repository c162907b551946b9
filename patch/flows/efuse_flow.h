// The eFuse branch of the adapter job: the run's command on the adapter's eFuse, with the
// content check before it and the housekeeping (version record, write counter, error
// status) after it.
#ifndef PATCH_FLOWS_EFUSE_FLOW_H
#define PATCH_FLOWS_EFUSE_FLOW_H

#include <cstdint>

#include "patch/base/io_request.h"

uint32_t ProgramEfuse(IoRequest* context, Adapter* adapter);

// Checks that the main area is blank behind its end of data; with /rec stray bytes there are
// burnt out. 0, E_PG_EFUSE_FULL, E_PG_EFUSE_NOT_DW_ALIGN or E_PG_EFUSE_CONTENT_ERROR.
uint32_t CheckNICEfuseContent(IoRequest* context, Adapter* adapter);

// Chip-specific fix-ups written before the configuration (patch table, internal-area work).
uint32_t PatchEfuse(IoRequest* context, Adapter* adapter, bool lanCfg);

// Writes the map file's image into a blank eFuse.
uint32_t LoadEFuse(IoRequest* context, Adapter* adapter);

// Writes EfuseImage from EfuseHideByte up to `endOfAutoload` - 1 into an eFuse that is blank
// there (the map file's image, as the map reader leaves it). Nothing is written into an
// eFuse that is not blank. 0 or a PgResult code.
uint32_t LoadEfuseImage(IoRequest* context, Adapter* adapter, uint32_t endOfAutoload);

#endif  // PATCH_FLOWS_EFUSE_FLOW_H
