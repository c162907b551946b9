// The installed tree end to end: Tarnwick's dialogs start the real x64/patch64 of a tree laid out
// by `cmake --install`, on the default emulated station, and show what its result record says.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include "launcher/core/result_log.h"
#include "launcher/resources.h"
#include "launcher/tests/modal_answerer.h"
#include "launcher/upgrade_dlg.h"

namespace tarnwick::testing {
namespace {

const QString kPrefix = QStringLiteral(KV_INSTALL_PREFIX);

QString InTree(const QString& relative) {
  return kPrefix + "/" + relative;
}

// What the result dialog must show for a log, worked out from the record format alone.
QString ExpectedResultDialog(const QString& logPath) {
  QFile log(logPath);
  if (!log.open(QIODevice::ReadOnly | QIODevice::Text)) {
    return "icon 1006 | Can't open patch.log!";
  }
  static const QRegularExpression record(QStringLiteral("^#[0-9A-F]{2} Result = 0x([0-9A-F]{2})$"));
  QString code;
  while (!log.atEnd()) {
    const auto match = record.match(QString::fromUtf8(log.readLine()).trimmed());
    if (match.hasMatch()) {
      code = match.captured(1);
    }
  }
  if (code.isEmpty()) {
    return "icon 1006 | USB  Ethernet adapter: FW upgrade Failed!";
  }
  if (code == "00") {
    return "icon 1001 | USB Ethernet adapter: FW upgrade successful!";
  }
  if (code == "1C") {
    return "icon 1006 | Need to close Selective Suspend!";
  }
  return "icon 1006 | USB Ethernet adapter: FW upgrade Failed!";
}

#ifdef KV_KVSIM_PATH
// Runs `program` with `arguments` (no shell) and fails the test unless it ends with 0.
void RunToSuccess(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  QVERIFY2(process.waitForFinished(300000), qPrintable(program));
  QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
           qPrintable(program + ": " + QString::fromUtf8(process.readAll())));
}

// The restarts the device console tool made of adapter `n` of `station`.
quint64 Restarts(const QString& station, int n) {
  QFile file(QStringLiteral("%1/adapters/%2/restart.count").arg(station).arg(n));
  quint64 count = 0;
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    if (bytes.size() >= static_cast<qsizetype>(sizeof count)) {
      std::memcpy(&count, bytes.constData(), sizeof count);
    }
  }
  return count;
}

// Shows the result dialog of one press of the button, as an end user would, in `tree`.
QString PressUpgrade(const QString& tree) {
  LauncherSettings settings;
  settings.baseDir = tree.toStdString();
  settings.host.currentDir = tree.toStdString();
  settings.host.powerSupplyRoot = (tree + "/no-power-supply-class").toStdString();
  settings.suspendPause = std::chrono::milliseconds(0);
  ModalAnswerer answerer;
  answerer.Queue(QMessageBox::Ok);  // "This change is irreversible..."
  answerer.Queue(QMessageBox::Ok);  // the result dialog
  CUpgradeDlg dlg(settings);
  dlg.show();
  QTest::mouseClick(dlg.findChild<QPushButton*>(QString::number(kIdcFwUpgrade)), Qt::LeftButton);
  return answerer.seen().isEmpty() ? QString() : answerer.seen().last();
}
#endif

}  // namespace

class InstalledTreeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The tool must find the default station beside itself, not one named by the caller.
    qunsetenv("KVL_SIM");
    QVERIFY2(QFileInfo::exists(kPrefix), "run the install fixture first");
  }

  void layout_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("executable");
    QTest::newRow("launcher") << "Tarnwick" << true;
    QTest::newRow("tool") << "x64/patch64" << true;
    QTest::newRow("restart tool") << "x64/devcon64" << true;
    QTest::newRow("restart tool, 32-bit host") << "x64/devcon32" << true;
#ifdef KV_HAVE_KVLDIAG
    QTest::newRow("emulated library") << "x64/libkvldiag.so" << false;
#endif
    QTest::newRow("UI configuration") << "KvPGtoolUI.cfg" << false;
  }

  void layout() {
    QFETCH(QString, file);
    QFETCH(bool, executable);
    const QFileInfo info(InTree(file));
    QVERIFY2(info.isFile(), qPrintable(info.filePath()));
    QCOMPARE(info.isExecutable(), executable);
  }

  void uiConfigurationSelectsGuiMode() {
    QFile cfg(InTree("KvPGtoolUI.cfg"));
    QVERIFY(cfg.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(cfg.readAll(), QByteArray("GUI_MODE=1\n"));
  }

  // Each program loads from the tree as it lies, with every library found.
  void programsFindTheirLibraries_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("launcher") << "Tarnwick";
    QTest::newRow("tool") << "x64/patch64";
  }

  void programsFindTheirLibraries() {
    QFETCH(QString, program);
    QProcess loader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_TRACE_LOADED_OBJECTS", "1");  // the dynamic loader lists, then stops
    loader.setProcessEnvironment(env);
    loader.start(InTree(program), {});
    QVERIFY(loader.waitForFinished(60000));
    const QString listing = QString::fromUtf8(loader.readAllStandardOutput());
    QVERIFY2(!listing.contains("not found"), qPrintable(listing));
    QCOMPARE(loader.exitCode(), 0);
#ifdef KV_HAVE_KVLDIAG
    if (program.startsWith("x64/")) {
      QVERIFY2(listing.contains(InTree("x64/libkvldiag.so")), qPrintable(listing));
    }
#endif
  }

  // A tree installed afresh, with a station beside the launcher: the run the launcher starts
  // works on that station and restarts its adapter through the tree's own device console tool.
  void installedTreeRestartsTheAdapterOfItsStation() {
#ifndef KV_KVSIM_PATH
    QSKIP("kvsim and devcon64 are not built");
#else
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    RunToSuccess(QStringLiteral(KV_CMAKE_COMMAND),
                 {"--install", QStringLiteral(KV_BUILD_DIR), "--prefix", prefix.path()});
    QVERIFY(QFileInfo(prefix.filePath("x64/devcon64")).isExecutable());
    const QString station = prefix.filePath("sim");
    RunToSuccess(QStringLiteral(KV_KVSIM_PATH), {"init", station, "--adapter", "chip=KVL3330vA"});

    const QString shown = PressUpgrade(prefix.path());
    QVERIFY2(shown.startsWith("dialog 151 Tarnwick Tool | "), qPrintable(shown));
    QCOMPARE(Restarts(station, 0), quint64{1});
    QFile log(prefix.filePath("x64/patch.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY2(!text.contains("Reset adapter error!"), text.constData());
    // No second station appeared beside the tool.
    QVERIFY(!QFileInfo::exists(prefix.filePath("x64/sim")));
#endif
  }

  void launcherRunsTheInstalledTool() {
    QFile::remove(InTree("x64/patch.log"));
    LauncherSettings settings;
    settings.baseDir = kPrefix.toStdString();
    settings.host.currentDir = kPrefix.toStdString();
    settings.host.powerSupplyRoot = InTree("no-power-supply-class").toStdString();  // on mains
    settings.suspendPause = std::chrono::milliseconds(0);

    ModalAnswerer answerer;
    answerer.Queue(QMessageBox::Ok);  // "This change is irreversible..."
    answerer.Queue(QMessageBox::Ok);  // the result dialog
    CUpgradeDlg dlg(settings);
    dlg.show();
    QTest::mouseClick(dlg.findChild<QPushButton*>(QString::number(kIdcFwUpgrade)), Qt::LeftButton);

    QCOMPARE(answerer.seen().size(), 2);
    QVERIFY(answerer.seen().at(0).startsWith("box Tarnwick Tool | This change is irreversible."));
    QCOMPARE(answerer.seen().at(1),
             "dialog 151 Tarnwick Tool | " + ExpectedResultDialog(InTree("x64/patch.log")));
    qInfo("the installed tool's outcome: %s", qPrintable(answerer.seen().at(1)));
  }
};

}  // namespace tarnwick::testing

QTEST_MAIN(tarnwick::testing::InstalledTreeTest)
#include "installed_tree_test.moc"
