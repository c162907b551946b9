// The checks made once every option has been read: selection and combination rules,
// defaults of command and target, and what each target refuses.
#ifndef PATCH_RUN_OPTION_CHECKS_H
#define PATCH_RUN_OPTION_CHECKS_H

#include <cstdint>

#include "patch/base/io_request.h"

// Returns 0 or E_PG_INPUT_ARGS_ERROR, E_PG_COMMAND_INVALID or E_PG_NOT_SUPPORT_MODE, with
// the message of the failed rule reported.
uint32_t CheckOptionCombination(IoRequest& context);

#endif  // PATCH_RUN_OPTION_CHECKS_H
