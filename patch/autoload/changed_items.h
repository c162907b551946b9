// Which items of a CFG table differ from what the chip holds; writers skip the others.
#ifndef PATCH_AUTOLOAD_CHANGED_ITEMS_H
#define PATCH_AUTOLOAD_CHANGED_ITEMS_H

#include <cstdint>

#include "patch/base/config_item.h"
#include "patch/base/io_request.h"

// Marks every present item of `cfg` changed or unchanged against `nic` (same length and
// bytes: unchanged; VID, PID and BCD_DEVICE by the values they stand for) and returns the
// number changed. An existing serial number is never rewritten by default: unless /wrsn or
// the command is /efcpeep or /cpcfg, a changed SN is marked unchanged when the chip holds
// one. Prints "Num Of Chaged Item = 0x%lX\n".
uint32_t CountChangedItems(IoRequest* context, const ItemTable& cfg, const ItemTable& nic);

// The same marks and count without the line.
uint32_t MarkChangedItems(const IoRequest& context, const ItemTable& cfg, const ItemTable& nic);

#endif  // PATCH_AUTOLOAD_CHANGED_ITEMS_H
