#pragma once

#include "launcher/core/launcher_settings.h"

namespace tarnwick::win32 {

// Test builds only (never the shipped program): $KV_TARNWICK_SUSPEND_PAUSE_MS, when set to a
// number, replaces the pause after a selective-suspend result.
void ApplyTestPauses(LauncherSettings& settings);

}  // namespace tarnwick::win32
