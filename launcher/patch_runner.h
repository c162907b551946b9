#pragma once

#include <QString>

#include "platform/host_profile.h"

namespace tarnwick {

// The station the launcher answers from ($KVL_SIM, else sim of its folder), as an absolute path
// for the tool, so that both work on the same emulated host and adapters. Empty when $KVL_SIM is
// unset and the folder has no sim: the tool then makes its default station.
QString StationForTool(const platform::HostEnvironment& host);

// Starts `dir`/`name` without arguments and without a shell, in `dir` as its current directory,
// with an empty standard input and its standard output discarded (no window, no console), and
// waits for it without a time limit. `station` (see StationForTool) goes to it as $KVL_SIM;
// empty removes $KVL_SIM. Its exit code is not looked at: the log tells the outcome. False when
// the program could not be started.
bool RunPatchProgram(const QString& dir, const QString& name, const QString& station);

}  // namespace tarnwick
