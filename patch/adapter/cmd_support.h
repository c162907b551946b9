// Commands and options a chip cannot honour, refused once its profile is known.
#ifndef PATCH_ADAPTER_CMD_SUPPORT_H
#define PATCH_ADAPTER_CMD_SUPPORT_H

#include <cstdint>
#include <span>

#include "patch/base/io_request.h"

struct CmdRefusal {
  const char* name;  // what the rule refuses, for tests and readers
  bool (*refuses)(const IoRequest& context);
};

std::span<const CmdRefusal> CmdRefusals();

// E_PG_COMMAND_INVALID when a refusal applies to the profile and options in `context`,
// else 0.
uint32_t CheckCmdSupport(IoRequest* context);

#endif  // PATCH_ADAPTER_CMD_SUPPORT_H
