// The result dialog's run loop: which program runs where, how often, and what patch.log shows.
#include <QLabel>
#include <QTest>

#include "launcher/core/result_log.h"
#include "launcher/disable_setting_dlg.h"
#include "launcher/resources.h"
#include "launcher/tests/test_tree.h"

// Lets QVariant, and so a test data column, hold this type. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(std::optional<tarnwick::ResultOutcome>)

namespace tarnwick::testing {
namespace {

const QString kSuccess = QStringLiteral("USB Ethernet adapter: FW upgrade successful!");
const QString kSuspend = QStringLiteral("Need to close Selective Suspend!");
const QString kFailure = QStringLiteral("USB Ethernet adapter: FW upgrade Failed!");
// Differs from kFailure only by the second blank after "USB". The tests use that blank to tell a
// log without a result line from a reported failure, so it must stay.
const QString kTemplate = QStringLiteral("USB  Ethernet adapter: FW upgrade Failed!");
const QString kCannotOpen = QStringLiteral("Can't open patch.log!");

// What a result dialog shows after its initialisation: text and the visible icon control.
struct Shown {
  QString text;
  // Control ids joined by a blank, such as "1001". If both icons showed, this would be "1001 1006"
  // and match no row.
  QString icons;
};

// Declared ahead because the overload for a tree calls it before its definition.
Shown RunDialog(const LauncherSettings& settings);

Shown RunDialog(const LauncherTree& tree) {
  return RunDialog(tree.Settings());
}

// Calls OnInitDialog directly and does not show the dialog. The tool's runs are over when that
// call returns, so text, icons and run count can be read at once.
Shown RunDialog(const LauncherSettings& settings) {
  CDisableSettingDlg dlg(settings);
  dlg.OnInitDialog();
  Shown shown;
  shown.text = dlg.findChild<QLabel*>("message")->text();
  for (const int id : {kIdcSuccessIcon, kIdcFailureIcon}) {
    // isVisible() would be false for every child of a dialog that is not shown, so the label's own
    // hidden state is tested instead.
    if (!dlg.findChild<QLabel*>(QString::number(id))->isHidden()) {
      shown.icons += (shown.icons.isEmpty() ? "" : " ") + QString::number(id);
    }
  }
  return shown;
}

QByteArray Lines(std::initializer_list<const char*> lines) {
  QByteArray text;
  for (const char* line : lines) {
    text += QByteArray(line) + "\n";
  }
  return text;
}

}  // namespace

// Each slot ending in _data builds the rows for the slot of the same name, which Qt Test then
// calls once per row. The tests that start the tool make their own LauncherTree, so no log or run
// count carries over from one row to the next.
class RunLoopTest : public QObject {
  Q_OBJECT

 private slots:
  // An empty optional means "not a result line", which is different from kFailure. A result line
  // has "#" as its first character and the keyword "Result" in that exact case. Of the codes here,
  // only 0x00 and 0x1C have an outcome of their own; the others count as failure.
  void classifyLine_data() {
    using O = std::optional<ResultOutcome>;
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<O>("expected");
    QTest::newRow("success") << QByteArray("#00 Result = 0x00") << O(ResultOutcome::kSuccess);
    QTest::newRow("suspend") << QByteArray("#01 Result = 0x1C")
                             << O(ResultOutcome::kSelectiveSuspend);
    QTest::newRow("other code") << QByteArray("#00 Result = 0x2A") << O(ResultOutcome::kFailure);
    QTest::newRow("code in lower case is another code")
        << QByteArray("#00 Result = 0x1c") << O(ResultOutcome::kFailure);
    QTest::newRow("code 0xFF") << QByteArray("#0F Result = 0xFF") << O(ResultOutcome::kFailure);
    QTest::newRow("trailing blank moves the code")
        << QByteArray("#00 Result = 0x00 ") << O(ResultOutcome::kFailure);
    // The keyword without a code is still a result line, and a failing one, whereas "#00 Res"
    // further down is no result line at all.
    QTest::newRow("Result alone") << QByteArray("#00 Result") << O(ResultOutcome::kFailure);
    QTest::newRow("keyword is case-sensitive") << QByteArray("#00 result = 0x00") << O();
    QTest::newRow("trace line") << QByteArray("#0 EnterPGMode ====>") << O();
    QTest::newRow("too short for Result") << QByteArray("#00 Res") << O();
    QTest::newRow("hash alone") << QByteArray("#") << O();
    QTest::newRow("empty") << QByteArray() << O();
    QTest::newRow("not first character") << QByteArray(" #00 Result = 0x00") << O();
    QTest::newRow("result text line") << QByteArray("Windows PG Success") << O();
  }

  void classifyLine() {
    QFETCH(QByteArray, line);
    // QFETCH needs the same type as the column was added with; O in the data slot is an alias of
    // this one.
    QFETCH(std::optional<ResultOutcome>, expected);
    QCOMPARE(ClassifyResultLine(line.toStdString()), expected);
  }

  void outcome_data() {
    QTest::addColumn<QByteArrayList>("logs");    // per run; "-" writes no log, "=" leaves it as is
    QTest::addColumn<QByteArray>("earlierLog");  // patch.log before the first run, if any
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icons");
    QTest::addColumn<int>("runs");

    const QByteArray none;
    QTest::newRow("success") << QByteArrayList{LogWithRecord("0x00")} << none << kSuccess << "1001"
                             << 1;
    QTest::newRow("failure") << QByteArrayList{LogWithRecord("0x2A")} << none << kFailure << "1006"
                             << 1;
    // The fourth log would give success, but the loop must stop after three runs and report the
    // suspend text, so that log stays unused.
    QTest::newRow("selective suspend three times")
        << QByteArrayList{LogWithRecord("0x1C"), LogWithRecord("0x1C"), LogWithRecord("0x1C"),
                          LogWithRecord("0x00")}
        << none << kSuspend << "1006" << 3;
    QTest::newRow("selective suspend, then success")
        << QByteArrayList{LogWithRecord("0x1C"), LogWithRecord("0x00")} << none << kSuccess
        << "1001" << 2;
    QTest::newRow("missing log") << QByteArrayList{"-"} << none << kCannotOpen << "1006" << 1;
    // None of these lines counts as a result line, so the text with the double blank is expected
    // rather than the one for a reported failure.
    QTest::newRow("log without result lines")
        << QByteArrayList{Lines({"banner", "#0 EnterPGMode ====>", "#00 Res"})} << none << kTemplate
        << "1006" << 1;
    // With several result lines the last one decides: 0x00 followed by 0x2A is a failure, and the
    // next row shows the reverse.
    QTest::newRow("two result lines, the last fails")
        << QByteArrayList{Lines({"#00 Result = 0x00", "#01 Result = 0x2A"})} << none << kFailure
        << "1006" << 1;
    QTest::newRow("two result lines, the last succeeds")
        << QByteArrayList{Lines({"#00 Result = 0x2A", "#01 Result = 0x00"})} << none << kSuccess
        << "1001" << 1;
    // A suspend line is the exception to "the last line decides": it causes another run even
    // though 0x00 follows it. The text would be the same without the rerun, so only the run count
    // of 2 proves it.
    QTest::newRow("suspend line before a success line reruns")
        << QByteArrayList{Lines({"#00 Result = 0x1C", "#01 Result = 0x00"}), LogWithRecord("0x00")}
        << none << kSuccess << "1001" << 2;
    // The CR at the end of a line must not spoil the code, as the trailing blank does in
    // classifyLine.
    QTest::newRow("CR LF line ends")
        << QByteArrayList{"start\r\n\r\n#00 Result = 0x00\r\n*****\r\n\r\n"} << none << kSuccess
        << "1001" << 1;
    // A run that leaves an earlier log untouched must not be taken for that earlier outcome.
    QTest::newRow("earlier success log left untouched")
        << QByteArrayList{"="} << LogWithRecord("0x00") << kFailure << "1006" << 1;
    // The first run leaves a 0x1C log and the second does not touch it. The old suspend result
    // must not be read again, so the outcome is failure after two runs, not a third run.
    QTest::newRow("second run leaves the suspend log untouched")
        << QByteArrayList{LogWithRecord("0x1C"), "="} << none << kFailure << "1006" << 2;
    QTest::newRow("earlier log removed by the run")
        << QByteArrayList{"-"} << LogWithRecord("0x00") << kCannotOpen << "1006" << 1;
  }

  void outcome() {
    QFETCH(QByteArrayList, logs);
    QFETCH(QByteArray, earlierLog);
    QFETCH(QString, text);
    QFETCH(QString, icons);
    QFETCH(int, runs);
    LauncherTree tree;
    for (int run = 1; run <= logs.size(); ++run) {
      const QByteArray& log = logs[run - 1];
      if (log == "-") {
        tree.SetRunWritesNoLog(run);
      } else if (log != "=") {
        tree.SetRunLog(run, log);
      }
    }
    // An empty value means that no earlier file exists, so these rows cannot express an earlier
    // log of zero length.
    if (!earlierLog.isEmpty()) {
      tree.Write("x64/patch.log", earlierLog);
    }
    const Shown shown = RunDialog(tree);
    QCOMPARE(shown.text, text);
    QCOMPARE(shown.icons, icons);
    // The count separates rows that share a text: a plain success takes 1 run, success after a
    // suspend takes 2.
    QCOMPARE(tree.Runs().size(), runs);
  }

  // Without a tool nothing touches patch.log. A log left from before, even one with 0x00, must
  // therefore be reported as failure and not as success.
  void toolMissing_data() {
    QTest::addColumn<QByteArray>("earlierLog");
    QTest::addColumn<QString>("text");
    QTest::newRow("no log at all") << QByteArray() << kCannotOpen;
    QTest::newRow("an earlier success log") << LogWithRecord("0x00") << kFailure;
  }

  void toolMissing() {
    QFETCH(QByteArray, earlierLog);
    QFETCH(QString, text);
    LauncherTree tree;
    // The tree's constructor has installed the tool, so a failed removal means that the test would
    // not check what it is meant to.
    QVERIFY(QFile::remove(tree.Path("x64/patch64")));
    if (!earlierLog.isEmpty()) {
      tree.Write("x64/patch.log", earlierLog);
    }
    QCOMPARE(RunDialog(tree).text, text);
  }

  // The tool starts by its own name, without arguments, in the folder that holds it and its log.
  void startsTheToolOfTheHostsBitness_data() {
    QTest::addColumn<QByteArray>("hostJson");
    QTest::addColumn<QString>("subdir");
    QTest::addColumn<QString>("program");
    QTest::newRow("no station: 64-bit") << QByteArray() << "x64"
                                        << "patch64";
    QTest::newRow("64-bit Windows") << QByteArray(R"({"windows64": true})") << "x64"
                                    << "patch64";
    QTest::newRow("32-bit Windows") << QByteArray(R"({"windows64": false})") << "x86"
                                    << "patch32";
  }

  void startsTheToolOfTheHostsBitness() {
    QFETCH(QByteArray, hostJson);
    QFETCH(QString, subdir);
    QFETCH(QString, program);
    LauncherTree tree;
    // The constructor installs only x64/patch64. With both tools in place, a wrong choice shows up
    // as a run in the other folder, which the last check looks at.
    tree.InstallStandIn("x86/patch32");
    if (!hostJson.isEmpty()) {
      tree.SetHostProfile(hostJson);
    }
    tree.SetRunLog(1, LogWithRecord("0x00"), subdir);
    QCOMPARE(RunDialog(tree).text, kSuccess);
    const QString dir = QFileInfo(tree.Path(subdir)).canonicalFilePath();
    QCOMPARE(tree.Runs(subdir),
             QStringList{program + " args=0 cwd=" + dir + " sim=" + tree.Path("station")});
    QCOMPARE(tree.Runs(subdir == "x64" ? "x86" : "x64"), QStringList());
  }

  // The tool works on the station the launcher answers from, named by its absolute path, whatever
  // the launcher's own environment says; without one it makes its default station.
  void handsItsStationToTheTool_data() {
    QTest::addColumn<QString>("kvlSim");  // the launcher's $KVL_SIM; empty: unset
    QTest::addColumn<bool>("ownSimFolder");
    QTest::addColumn<QString>("handed");  // relative to the launcher's folder; "-": none
    QTest::newRow("relative KVL_SIM") << "stations/a" << true << "stations/a";
    // A station named by KVL_SIM is handed on even if its folder does not exist.
    QTest::newRow("named station missing") << "gone" << false << "gone";
    QTest::newRow("sim of the launcher's folder") << "" << true << "sim";
    QTest::newRow("no station at all") << "" << false << "-";
  }

  void handsItsStationToTheTool() {
    QFETCH(QString, kvlSim);
    QFETCH(bool, ownSimFolder);
    QFETCH(QString, handed);
    LauncherTree tree;
    // Both folders are made together, so the first row also proves that the named station wins
    // over the launcher's own sim folder.
    if (ownSimFolder) {
      tree.Write("sim/host.json", "{}");
      tree.Write("stations/a/host.json", "{}");
    }
    tree.SetRunLog(1, LogWithRecord("0x00"));
    LauncherSettings settings = tree.Settings();
    // Settings() names a station of its own, which has to go before an unset variable can be
    // tested.
    settings.host.kvlSim.reset();
    if (!kvlSim.isEmpty()) {
      settings.host.kvlSim = kvlSim.toStdString();
    }
    // What the launcher's process inherited must not reach the tool.
    qputenv("KVL_SIM", tree.Path("elsewhere").toUtf8());
    RunDialog(settings);
    // Cleared before the checks, because a failing check returns at once and would leave the
    // variable set for later tests.
    qunsetenv("KVL_SIM");
    const QStringList runs = tree.Runs();
    QCOMPARE(runs.size(), 1);
    const QString expected = handed == "-" ? handed : tree.Path(handed);
    QVERIFY2(runs.at(0).endsWith(" sim=" + expected), qPrintable(runs.at(0)));
  }

  // The tool's standard output goes nowhere and its standard input is empty: a chatty tool, or
  // one that reads its input, must not stall the launcher.
  void chattyToolDoesNotStall() {
    LauncherTree tree;
    tree.SetRunLog(1, LogWithRecord("0x00"));
    // 4194304 bytes are 1024 chunks of 4096, far more than a pipe usually buffers. A pipe that
    // nobody reads would block the tool.
    tree.Write("x64/stdout.bytes", "4194304");
    tree.Write("x64/stdin.read", {});
    QCOMPARE(RunDialog(tree).text, kSuccess);
    QCOMPARE(tree.Runs().size(), 1);
  }
};

}  // namespace tarnwick::testing

QTEST_MAIN(tarnwick::testing::RunLoopTest)
#include "run_loop_test.moc"
