// Screenshots of the dialogs as an X server shows them (run under Xvfb), saved as PNG files.
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "launcher/about_dlg.h"
#include "launcher/disable_setting_dlg.h"
#include "launcher/tests/test_tree.h"
#include "launcher/upgrade_dlg.h"

namespace tarnwick::testing {
namespace {

// The macro must be defined as a string literal when this is compiled.
const QString kShotDir = QStringLiteral(KV_SCREENSHOT_DIR);

// Shows `window`, waits until the screen holds exactly what Qt painted, and saves that.
void Shoot(QWidget* window, const QString& name) {
  window->show();
  // An exposed window may not have its final pixels on the server yet, hence the repeated
  // comparison below.
  QVERIFY(QTest::qWaitForWindowExposed(window));
  // Comparing QImages takes the format into account, so both sides are converted to the same one.
  const QImage painted = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QImage shot;
  // The macro evaluates the expression again until it is true or 10 seconds have passed. Each try
  // grabs the screen afresh, and shot keeps the image that matched.
  QTRY_VERIFY_WITH_TIMEOUT((shot = window->screen()
                                       ->grabWindow(window->winId())
                                       .toImage()
                                       .convertToFormat(QImage::Format_RGB32)) == painted,
                           10000);
  const QString file = QDir(kShotDir).filePath(name);
  QVERIFY2(shot.save(file), qPrintable(file));
}

}  // namespace

class ScreenshotTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Only the xcb platform draws through an X server. A failure in initTestCase makes Qt Test
    // skip the other tests.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(QDir().mkpath(kShotDir));
  }

  void mainDialog() {
    LauncherTree tree;
    CUpgradeDlg dlg(tree.Settings());
    Shoot(&dlg, "main_dialog.png");
  }

  void aboutBox() {
    CAboutDlg dlg;
    Shoot(&dlg, "about_box.png");
  }

  void resultDialog_data() {
    // An empty log selects SetRunWritesNoLog for every run, so a log file that exists but is empty
    // cannot be expressed here.
    QTest::addColumn<QByteArray>("log");  // empty: the tool writes no log
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file");
    QTest::newRow("success") << LogWithRecord("0x00")
                             << "USB Ethernet adapter: FW upgrade successful!"
                             << "result_success.png";
    QTest::newRow("selective suspend")
        << LogWithRecord("0x1C") << "Need to close Selective Suspend!"
        << "result_selective_suspend.png";
    QTest::newRow("failure") << LogWithRecord("0x2A") << "USB Ethernet adapter: FW upgrade Failed!"
                             << "result_failure.png";
    QTest::newRow("no log") << QByteArray() << "Can't open patch.log!"
                            << "result_no_log.png";
    QTest::newRow("no result line")
        << QByteArray("banner only\n") << "USB  Ethernet adapter: FW upgrade Failed!"
        << "result_no_result_line.png";
  }

  void resultDialog() {
    QFETCH(QByteArray, log);
    QFETCH(QString, text);
    QFETCH(QString, file);
    LauncherTree tree;
    // The same log is staged for every possible run, because 0x1C makes the dialog start the tool
    // again and each run must report the same.
    for (int run = 1; run <= kMaxRuns; ++run) {
      if (log.isEmpty()) {
        tree.SetRunWritesNoLog(run);
      } else {
        tree.SetRunLog(run, log);
      }
    }
    CDisableSettingDlg dlg(tree.Settings());
    // The tool runs in here, so the text and icon are final before the window is shown.
    dlg.OnInitDialog();
    // Checked before shooting, so that no picture is saved under the name of another outcome.
    QCOMPARE(dlg.findChild<QLabel*>("message")->text(), text);
    Shoot(&dlg, file);
  }
};

}  // namespace tarnwick::testing

QTEST_MAIN(tarnwick::testing::ScreenshotTest)
#include "screenshot_test.moc"
