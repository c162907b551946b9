/*
 * Takes the launcher's settings from the running process, with the current directory as base.
 */
#include "launcher/launcher_settings.h"

#include <QDir>

namespace tarnwick {

LauncherSettings LauncherSettings::FromProcess() {
  LauncherSettings s;
  s.baseDir = QDir::currentPath();
  s.host = platform::HostEnvironment::FromProcess();
  return s;
}

}  // namespace tarnwick
