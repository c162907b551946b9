#pragma once

#include <QString>

namespace tarnwick {

// Starts `dir`/`name` without arguments and without a shell, in `dir` as its current directory,
// with an empty standard input and its standard output discarded (no window, no console), and
// waits for it without a time limit. Its exit code is not looked at: the log tells the outcome.
// False when the program could not be started.
bool RunPatchProgram(const QString& dir, const QString& name);

}  // namespace tarnwick
