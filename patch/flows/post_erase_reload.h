// After /erase or /eraseall the EEPROM supplies no node ID any more; before the adapter restarts
// the live address registers get the node ID of the eFuse, or keep the chip's current one.
#ifndef PATCH_FLOWS_POST_ERASE_RELOAD_H
#define PATCH_FLOWS_POST_ERASE_RELOAD_H

#include "patch/base/io_request.h"

// Returns nothing; a failed register access only marks DeviceLost.
void Update_MAC_NODEID_EFUSE(IoRequest* context, Adapter* adapter);

#endif  // PATCH_FLOWS_POST_ERASE_RELOAD_H
