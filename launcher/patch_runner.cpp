#include "launcher/patch_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace tarnwick {

QString StationForTool(const platform::HostEnvironment& host) {
  const QDir base(QString::fromStdString(host.currentDir.string()));
  if (host.kvlSim) {
    // Named, it is handed on even when missing: the tool reports a station that is not there.
    return QDir::cleanPath(base.absoluteFilePath(QString::fromStdString(*host.kvlSim)));
  }
  const QString own = QDir::cleanPath(base.absoluteFilePath(QStringLiteral("sim")));
  return QFileInfo(own).isDir() ? own : QString();
}

bool RunPatchProgram(const QString& dir, const QString& name, const QString& station) {
  QProcess process;
  // Only the copy beside the log is ever run: never one found elsewhere on PATH.
  process.setProgram(QDir(dir).absoluteFilePath(name));
  process.setArguments({});
  process.setWorkingDirectory(dir);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("KVL_SIM"));
  if (!station.isEmpty()) {
    environment.insert(QStringLiteral("KVL_SIM"), station);
  }
  process.setProcessEnvironment(environment);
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
