// The commands that need no adapter job: help, installer image generation and the
// adapter listing.
#ifndef PATCH_ADAPTER_RUN_INFO_COMMAND_H
#define PATCH_ADAPTER_RUN_INFO_COMMAND_H

#include <cstdint>

#include "patch/base/io_request.h"

// Help: prints it and returns E_PG_COMMAND_OTHER (the run is over, nothing else is done).
// Listing (/s): searches and identifies the adapters, which prints the listing; then
// E_PG_COMMAND_OTHER, or the search's code. The adapters found stay open for the caller.
// Image generation (/mkiso): E_PG_COMMAND_OTHER when the image exists afterwards, else
// E_PG_FLASH_GEN_ISO_ERROR.
// Any command that is not an information command: 0.
uint32_t RunInfoCommand(IoRequest* context);

#endif  // PATCH_ADAPTER_RUN_INFO_COMMAND_H
