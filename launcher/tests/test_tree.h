#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "launcher/core/launcher_settings.h"

namespace tarnwick::testing {

// A launcher folder for one test: the stand-in tool as x64/patch64, an optional emulated station
// (station/host.json) and an empty power-supply class, so the host runs on mains unless the
// station says otherwise.
class LauncherTree {
 public:
  LauncherTree();

  QString base() const { return dir_.path(); }
  QString Path(const QString& relative) const;

  // Copies the stand-in program to `relative` (e.g. "x86/patch32").
  void InstallStandIn(const QString& relative);
  void Write(const QString& relative, const QByteArray& content) const;
  QByteArray Read(const QString& relative) const;

  // What run `run` (from 1) of the tool in `subdir` leaves as patch.log.
  void SetRunLog(int run, const QByteArray& log, const QString& subdir = "x64") const;
  void SetRunWritesNoLog(int run, const QString& subdir = "x64") const;
  void SetHostProfile(const QByteArray& json) const;

  // One line per run of the tool in `subdir`: "<name> args=<n> cwd=<dir>".
  QStringList Runs(const QString& subdir = "x64") const;

  // Settings for this folder, with the pauses cut to nothing.
  LauncherSettings Settings() const;

 private:
  QTemporaryDir dir_;
};

// A patch.log as the tool writes it: some lines, then the result record of adapter 0.
QByteArray LogWithRecord(const char* code);

}  // namespace tarnwick::testing
