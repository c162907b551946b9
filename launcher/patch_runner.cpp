#include "launcher/patch_runner.h"

#include <QDir>
#include <QProcess>

namespace tarnwick {

bool RunPatchProgram(const QString& dir, const QString& name) {
  QProcess process;
  // Only the copy beside the log is ever run: never one found elsewhere on PATH.
  process.setProgram(QDir(dir).absoluteFilePath(name));
  process.setArguments({});
  process.setWorkingDirectory(dir);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start();
  if (!process.waitForStarted(-1)) {
    return false;
  }
  process.waitForFinished(-1);
  return true;
}

}  // namespace tarnwick
