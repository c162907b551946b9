#pragma once

#include <string_view>

namespace tarnwick {

// Tells the user's session about a problem the dialogs do not show (standard error, and on
// Windows the debugger output too): a failing power query, a tool that cannot be started.
void ReportProblem(std::string_view what);

}  // namespace tarnwick
