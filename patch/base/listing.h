// The adapter listing printed by the search with identification: one line per adapter
// with its chip details. It is also the last acceptance check of every adapter.
#ifndef PATCH_BASE_LISTING_H
#define PATCH_BASE_LISTING_H

#include <cstdint>

#include "patch/base/io_request.h"

// Lists adapters 0 to `count` - 1 (console and log). Returns 0, or the code of the first
// adapter refused (29: a device of another kind; 19: an unknown chip or an unsupported
// revision without /newchip), which is also stored in its Results slot.
uint32_t ListAdapters(IoRequest* context, uint32_t count);

// "#%02X <description> (<MAC address>)", without a line end.
void PrintAdapterLine(const IoRequest* context, const Adapter& adapter, uint32_t index);

// Product name, packaging, lot code, port, hub and programming mark, then the line end.
void PrintChipDetails(const IoRequest* context, const Adapter& adapter);

#endif  // PATCH_BASE_LISTING_H
