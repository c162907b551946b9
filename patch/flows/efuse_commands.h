// The eFuse flow's commands: the run's one command carried out on the adapter's eFuse.
#ifndef PATCH_FLOWS_EFUSE_COMMANDS_H
#define PATCH_FLOWS_EFUSE_COMMANDS_H

#include <cstdint>

#include "patch/base/io_request.h"

// The /w sequence (configuration and patches).
uint32_t RunEfuseWrite(IoRequest* context, Adapter* adapter);

// The command of the run other than /w; 0 or its PgResult code.
uint32_t RunEfuseCommand(IoRequest* context, Adapter* adapter);

#endif  // PATCH_FLOWS_EFUSE_COMMANDS_H
