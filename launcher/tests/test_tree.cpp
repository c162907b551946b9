#include "launcher/tests/test_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace tarnwick::testing {

LauncherTree::LauncherTree() {
  QVERIFY(dir_.isValid());
  InstallStandIn("x64/patch64");
}

QString LauncherTree::Path(const QString& relative) const {
  return dir_.filePath(relative);
}

void LauncherTree::InstallStandIn(const QString& relative) {
  const QString target = Path(relative);
  QDir().mkpath(QFileInfo(target).path());
  // QFile::copy does not overwrite, so an existing target has to go first.
  QFile::remove(target);
  QVERIFY2(QFile::copy(QStringLiteral(KV_STANDIN_PATH), target), qPrintable(target));
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void LauncherTree::Write(const QString& relative, const QByteArray& content) const {
  const QString target = Path(relative);
  QDir().mkpath(QFileInfo(target).path());
  QFile file(target);
  QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(target));
  file.write(content);
}

QByteArray LauncherTree::Read(const QString& relative) const {
  QFile file(Path(relative));
  // A file that cannot be opened reads as empty, so Runs gives an empty list when the tool has not
  // run.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void LauncherTree::SetRunLog(int run, const QByteArray& log, const QString& subdir) const {
  Write(QStringLiteral("%1/run%2.log").arg(subdir).arg(run), log);
}

void LauncherTree::SetRunWritesNoLog(int run, const QString& subdir) const {
  Write(QStringLiteral("%1/run%2.none").arg(subdir).arg(run), {});
}

void LauncherTree::SetHostProfile(const QByteArray& json) const {
  Write(QStringLiteral("station/host.json"), json);
}

QStringList LauncherTree::Runs(const QString& subdir) const {
  const QString text = QString::fromUtf8(Read(subdir + "/runs.txt"));
  // Each line ends in a newline; without SkipEmptyParts one run would count as two.
  return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

LauncherSettings LauncherTree::Settings() const {
  LauncherSettings s;
  s.baseDir = base().toStdString();
  s.host.currentDir = base().toStdString();
  // Named even if no station/host.json was written; that is the "no station" case of the tests.
  s.host.kvlSim = Path("station").toStdString();
  s.host.powerSupplyRoot = Path("power_supply").toStdString();  // absent: nothing listed
  s.suspendPause = std::chrono::milliseconds(0);
  s.afterRunPause = std::chrono::milliseconds(0);
  s.powerRetryPause = std::chrono::milliseconds(0);
  return s;
}

QByteArray LogWithRecord(const char* code) {
  return QByteArray("Korvane PG tool banner\n#0 EnterPGMode ====>\n#0 <==== EnterPGMode\n") +
         "\n#00 Result = " + code + "\n" + QByteArray(73, '*') + "\n\n";
}

}  // namespace tarnwick::testing
