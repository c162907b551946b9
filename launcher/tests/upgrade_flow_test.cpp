// The main dialog and its flow: power check, confirmation, result dialog, About box.
#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>

#include "launcher/resources.h"
#include "launcher/tests/modal_answerer.h"
#include "launcher/tests/test_tree.h"
#include "launcher/upgrade_dlg.h"

namespace tarnwick::testing {
namespace {

const QString kLowBatteryBox = QStringLiteral(
    "box Low Battery | Unable to proceed. Please make sure the remaining battery is more than 15% "
    "or plug in AC power adapter. | critical | Retry Cancel | default Retry | no owner");
// The one box here with an owner; the low battery and confirmation boxes have none.
const QString kUnknownPowerBox = QStringLiteral(
    "box Tarnwick Tool | Unknown Power Status! | critical | OK | default OK | owned");
const QString kConfirmBox = QStringLiteral(
    "box Tarnwick Tool | This change is irreversible. Do you want to continue? | warning | OK "
    "Cancel | default OK | no owner");
// Hidden labels are not listed, so this line also proves that the failure icon 1006 is not
// showing.
const QString kSuccessDialog = QStringLiteral(
    "dialog 151 Tarnwick Tool | icon 1001 | USB Ethernet adapter: FW upgrade successful!");
const QString kAboutDialog = QStringLiteral(
    "dialog 100 About Tarnwick Tool | icon 136 | Tarnwick Tool, Version 1.4 | Copyright (C) "
    "Korvane. "
    "All rights reserved.");

// Clicks the big button of a main dialog set up for `tree` and returns what the user saw.
QStringList PressFwUpgrade(const LauncherTree& tree, ModalAnswerer& answerer) {
  CUpgradeDlg dlg(tree.Settings());
  dlg.show();
  auto* button = dlg.findChild<QPushButton*>(QString::number(kIdcFwUpgrade));
  // QVERIFY returns without a value and cannot be used here. The text returned instead makes the
  // caller's comparison fail with a readable reason.
  if (button == nullptr) {
    return {"no button 1007"};
  }
  // Returns when the whole flow is over: the boxes and the result dialog open inside the click,
  // and the answerer deals with them from their event loops. The list read next is therefore
  // complete.
  QTest::mouseClick(button, Qt::LeftButton);
  QStringList seen = answerer.seen();
  // The main dialog ends first, whatever the flow did after.
  if (dlg.isVisible() || dlg.result() != QDialog::Accepted) {
    // The extra entry makes the caller's list comparison fail.
    seen << "main dialog still open";
  }
  return seen;
}

}  // namespace

// The tests of the flow stage the tool's logs and queue the answers first, then press the button
// and compare the windows seen, in order, with the expected lines. The number of runs shows
// whether the tool was started at all.
class UpgradeFlowTest : public QObject {
  Q_OBJECT

 private slots:
  void mainDialogLooksAsDesigned() {
    LauncherTree tree;
    CUpgradeDlg dlg(tree.Settings());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Tarnwick Tool"));
    // Controls are found by object name, which is the resource id in decimal, here "1007".
    auto* button = dlg.findChild<QPushButton*>(QString::number(kIdcFwUpgrade));
    QVERIFY(button != nullptr);
    QCOMPARE(button->text(), QStringLiteral("FW Upgrade"));
    QVERIFY(button->isDefault());
    QCOMPARE(button->font().family(), QStringLiteral("Arial"));
    // Fonts are rounded to whole pixels, so a height of 35 to 37 passes.
    QVERIFY(qAbs(QFontMetrics(button->font()).height() - 36) <= 1);
    QVERIFY(button->font().weight() == QFont::Normal);
    QVERIFY(dlg.rect().contains(button->geometry()));
    // The big text must fit on the button.
    QVERIFY(QFontMetrics(button->font()).horizontalAdvance(button->text()) < button->width());
  }

  void aboutBox_data() {
    QTest::addColumn<bool>("fromContextMenu");
    QTest::newRow("F1") << false;
    QTest::newRow("context menu") << true;
  }

  void aboutBox() {
    QFETCH(bool, fromContextMenu);
    LauncherTree tree;
    CUpgradeDlg dlg(tree.Settings());
    dlg.show();
    dlg.activateWindow();
    // The key press and the context menu are tried on an active window, so the test waits until
    // the window system has activated it.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    ModalAnswerer answerer;
    if (fromContextMenu) {
      // Replies are used in the order in which the windows open: the first picks the menu item,
      // the second presses OK in the About box. The button in the first has no effect on a menu.
      answerer.Queue(Reply{QMessageBox::Ok, QStringLiteral("&About Tarnwick..."), {}});
      answerer.Queue(QMessageBox::Ok);
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                              dlg.mapToGlobal(QPoint(5, 5)));
      // sendEvent returns after the event has been handled, with both the menu and the About box
      // closed, so seen() can be compared right away.
      QApplication::sendEvent(&dlg, &event);
      QCOMPARE(answerer.seen(), QStringList({"menu &About Tarnwick...", kAboutDialog}));
    } else {
      answerer.Queue(QMessageBox::Ok);
      QTest::keyClick(&dlg, Qt::Key_F1);
      QCOMPARE(answerer.seen(), QStringList({kAboutDialog}));
    }
    QVERIFY2(dlg.isVisible(), "the About box must leave the main dialog open");
  }

  void powerCheck_data() {
    QTest::addColumn<QByteArray>("hostJson");  // empty: no station, an empty power-supply class
    // The buttons are stored as int and cast back to StandardButton in powerCheck.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("runs");

    // The first OK confirms the change, the second closes the result dialog.
    const QList<int> okThenClose{QMessageBox::Ok, QMessageBox::Ok};
    const QStringList confirmedRun{kConfirmBox, kSuccessDialog};
    QTest::newRow("desktop without station") << QByteArray() << okThenClose << confirmedRun << 1;
    // With ac_line 1 even 3 percent lets the flow go on; the battery level counts when ac_line is
    // 0.
    QTest::newRow("on AC the battery is not looked at")
        << QByteArray(R"({"power": {"ac_line": 1, "battery_percent": 3}})") << okThenClose
        << confirmedRun << 1;
    // The limit is "more than 15": 16 goes on to the confirmation, while 15 below brings up the
    // low battery box.
    QTest::newRow("battery 16 %") << QByteArray(
                                         R"({"power": {"ac_line": 0, "battery_percent": 16}})")
                                  << okThenClose << confirmedRun << 1;
    QTest::newRow("battery unknown counts as more")
        << QByteArray(R"({"power": {"ac_line": 0, "battery_percent": 255}})") << okThenClose
        << confirmedRun << 1;
    QTest::newRow("battery 15 %, cancelled")
        << QByteArray(R"({"power": {"ac_line": 0, "battery_percent": 15}})")
        << QList<int>{QMessageBox::Cancel} << QStringList{kLowBatteryBox} << 0;
    // Retry reads the power state again. The station has not changed, so the same box comes back,
    // and cancelling it ends the flow without a run.
    QTest::newRow("battery 0 %, retried and cancelled")
        << QByteArray(R"({"power": {"ac_line": 0, "battery_percent": 0}})")
        << QList<int>{QMessageBox::Retry, QMessageBox::Cancel}
        << QStringList{kLowBatteryBox, kLowBatteryBox} << 0;
    // An ac_line of 255 is neither 0 nor 1. The flow then ends after one box, with no confirmation
    // and no run.
    QTest::newRow("AC line unknown")
        << QByteArray(R"({"power": {"ac_line": 255}})") << QList<int>{QMessageBox::Ok}
        << QStringList{kUnknownPowerBox} << 0;
    QTest::newRow("power query fails")
        << QByteArray(R"({"power": {"query_fails": true}})") << QList<int>{QMessageBox::Ok}
        << QStringList{kUnknownPowerBox} << 0;
    // A string where a number belongs ends like a failed query: the user gets the unknown power
    // box and the tool is not started.
    QTest::newRow("host profile malformed")
        << QByteArray(R"({"power": {"ac_line": "on"}})") << QList<int>{QMessageBox::Ok}
        << QStringList{kUnknownPowerBox} << 0;
    QTest::newRow("confirmation cancelled")
        << QByteArray() << QList<int>{QMessageBox::Cancel} << QStringList{kConfirmBox} << 0;
  }

  void powerCheck() {
    QFETCH(QByteArray, hostJson);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, expected);
    QFETCH(int, runs);
    LauncherTree tree;
    // Staged for every row, also those that expect 0 runs, so a tool started by mistake would
    // succeed and show up in the count.
    tree.SetRunLog(1, LogWithRecord("0x00"));
    if (!hostJson.isEmpty()) {
      tree.SetHostProfile(hostJson);
    }
    ModalAnswerer answerer;
    // With too few answers, the next window is recorded with "UNEXPECTED " in front and the
    // comparison fails. Answers left over are not reported, but the window they were meant for is
    // then missing from the list.
    for (const int answer : answers) {
      answerer.Queue(static_cast<QMessageBox::StandardButton>(answer));
    }
    QCOMPARE(PressFwUpgrade(tree, answerer), expected);
    QCOMPARE(tree.Runs().size(), runs);
  }

  // Retry checks the power again: plugging in meanwhile lets the upgrade go on.
  void retryAfterPluggingIn() {
    LauncherTree tree;
    tree.SetRunLog(1, LogWithRecord("0x00"));
    tree.SetHostProfile(R"({"power": {"ac_line": 0, "battery_percent": 12}})");
    ModalAnswerer answerer;
    // The change is made just before Retry is clicked, so the first check sees 12 percent on
    // battery and the second one sees AC. The lambda refers to the tree, which outlives the flow
    // started below.
    answerer.Queue(Reply{
        QMessageBox::Retry, {}, [&tree] { tree.SetHostProfile(R"({"power": {"ac_line": 1}})"); }});
    answerer.Queue(QMessageBox::Ok);
    answerer.Queue(QMessageBox::Ok);
    QCOMPARE(PressFwUpgrade(tree, answerer),
             QStringList({kLowBatteryBox, kConfirmBox, kSuccessDialog}));
    QCOMPARE(tree.Runs().size(), 1);
  }

  // The result dialog appears only when all runs are over, with the last outcome.
  void resultDialogAfterSelectiveSuspendRuns() {
    LauncherTree tree;
    tree.SetRunLog(1, LogWithRecord("0x1C"));
    tree.SetRunLog(2, LogWithRecord("0x00"));
    ModalAnswerer answerer;
    // Two answers for two windows: the confirmation and a single result dialog. A dialog shown
    // after the first run as well would add a line to the list.
    answerer.Queue(QMessageBox::Ok);
    answerer.Queue(QMessageBox::Ok);
    QCOMPARE(PressFwUpgrade(tree, answerer), QStringList({kConfirmBox, kSuccessDialog}));
    // Proves that the first log, 0x1C, did lead to a second run and that the success shown comes
    // from that one.
    QCOMPARE(tree.Runs().size(), 2);
  }
};

}  // namespace tarnwick::testing

QTEST_MAIN(tarnwick::testing::UpgradeFlowTest)
#include "upgrade_flow_test.moc"
