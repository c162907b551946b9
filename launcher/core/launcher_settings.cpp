/*
 * Fills the settings from the running process; baseDir is left empty if the current directory
 * cannot be read.
 */
#include "launcher/core/launcher_settings.h"

#include <system_error>

namespace tarnwick {

LauncherSettings LauncherSettings::FromProcess() {
  LauncherSettings s;
  s.host = platform::HostEnvironment::FromProcess();
  std::error_code error;
  s.baseDir = std::filesystem::current_path(error);
  return s;
}

}  // namespace tarnwick
