// The option parser: turns an argument vector into the run settings of the context, or
// refuses malformed or conflicting input with a result code before any adapter is touched.
#ifndef PATCH_RUN_OPTIONS_H
#define PATCH_RUN_OPTIONS_H

#include <cstdint>
#include <span>

#include "patch/base/io_request.h"

// Entry 0 is the program (it selects the brand); every further entry is examined in order.
// Entries must stay alive and unchanged for the whole run: the context keeps pointers to
// file-name arguments, and hexadecimal arguments are converted to upper case in place.
// Returns 0 or E_PG_ACTION_CONFLICT, E_PG_INPUT_ARGS_ERROR, E_PG_COMMAND_INVALID,
// E_PG_COMMAND_UNKNOWN, E_PG_FORMAT_MISMATCH or E_PG_NOT_SUPPORT_MODE.
uint32_t ParseArguments(std::span<char* const> arguments, IoRequest* context);

#endif  // PATCH_RUN_OPTIONS_H
