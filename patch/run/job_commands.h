// The register, PHY, reset, LED and debug commands: what an adapter job does instead of
// programming when one adapter was selected with /# and one of these commands was given.
#ifndef PATCH_RUN_JOB_COMMANDS_H
#define PATCH_RUN_JOB_COMMANDS_H

#include <cstdint>
#include <span>

#include "patch/base/command_codes.h"
#include "patch/base/io_request.h"

// /idnt toggles the LED this many times, waiting after each toggle.
inline constexpr uint32_t kLedBlinkCount = 100;
inline constexpr uint32_t kLedBlinkWaitMs = 50;

struct JobCommand {
  PgCommand code;
  const char* option;  // for readers and tests
  // E_PG_COMMAND_OTHER after the command; E_PG_DEBUG_MODE for /kvndbg; PG_FAILED when a
  // register transfer or the restart failed; the PHY window's
  // code when a PHY command failed.
  uint32_t (*run)(IoRequest* context, Adapter* adapter);
};

std::span<const JobCommand> JobCommands();

// The row of `code`, or null when the job programs instead.
const JobCommand* FindJobCommand(int32_t code);

// True for the PHY commands' failure codes, which end only the command, not the job.
bool IsPhyCommandFailure(uint32_t result);

#endif  // PATCH_RUN_JOB_COMMANDS_H
