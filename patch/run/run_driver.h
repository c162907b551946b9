// The body of patch64: opens the log, builds the run context, reads the options and the UI
// configuration, does the work and ends with the result record in patch.log.
#ifndef PATCH_RUN_RUN_DRIVER_H
#define PATCH_RUN_RUN_DRIVER_H

#include <cstdint>
#include <span>

// The refusal printed when someone tries to stop the tool from the console.
inline constexpr const char* kStopRefusal = "Could not stop PG tool by this way!!!\n";

// Runs in one folder share its log and its CFG files, so they take turns: each holds this lock
// file of the folder for the whole run; a second run says once that it waits.
inline constexpr const char* kRunLockFileName = "patch.lock";
inline constexpr const char* kWaitForOtherRun =
    "Another PG tool run is working in this folder: waiting for it to end ...\n";

// Runs the whole job on `arguments` (entry 0 the program) in the current directory and
// returns the process exit code: the run result, or when the run itself succeeded the first
// failing selected adapter's result. Entries must be writable and stay alive during the run.
uint32_t RunPatch(std::span<char* const> arguments);

#endif  // PATCH_RUN_RUN_DRIVER_H
