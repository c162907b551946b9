#include "launcher/disable_setting_dlg.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <thread>

#include "launcher/dialog_units.h"
#include "launcher/icons.h"
#include "launcher/patch_runner.h"
#include "launcher/resources.h"
#include "launcher/result_log.h"
#include "platform/os_version.h"

namespace tarnwick {
namespace {

struct OutcomeView {
  RunOutcome outcome;
  const char* text;
  bool successIcon;  // icon 1001 shown, else icon 1006
};

constexpr OutcomeView kOutcomeViews[] = {
    {RunOutcome::kTemplate, kTemplateResultText, false},
    {RunOutcome::kSuccess, kSuccessText, true},
    {RunOutcome::kSelectiveSuspend, kSuspendText, false},
    {RunOutcome::kFailure, kFailureText, false},
    {RunOutcome::kCannotOpenLog, kCannotOpenLogText, false},
    {RunOutcome::kNoNewLog, kFailureText, false},
};

const OutcomeView& ViewOf(RunOutcome outcome) {
  for (const OutcomeView& view : kOutcomeViews) {
    if (view.outcome == outcome) {
      return view;
    }
  }
  return kOutcomeViews[0];
}

RunOutcome FromResult(ResultOutcome result) {
  switch (result) {
    case ResultOutcome::kSuccess:
      return RunOutcome::kSuccess;
    case ResultOutcome::kSelectiveSuspend:
      return RunOutcome::kSelectiveSuspend;
    case ResultOutcome::kFailure:
      break;
  }
  return RunOutcome::kFailure;
}

QLabel* AddIcon(QWidget* parent, int id, const QPixmap& pixmap, const QPoint& at) {
  auto* icon = new QLabel(parent);
  icon->setObjectName(QString::number(id));
  icon->setPixmap(pixmap);
  icon->setGeometry(QRect(at, QSize(kIconSize, kIconSize)));
  return icon;
}

}  // namespace

CDisableSettingDlg::CDisableSettingDlg(const LauncherSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName(QString::number(kIddDisableSetting));
  setWindowTitle(QString::fromUtf8(kAppCaption));
  setFont(QFont(QStringLiteral("Microsoft Sans Serif"), 9));
  const DialogBaseUnits du = BaseUnitsOf(font());
  setFixedSize(DluSize(du, 215, 77));

  auto* ok = new QPushButton(QString::fromUtf8(kOkButton), this);
  ok->setObjectName(QString::number(kIdOk));
  ok->setGeometry(DluRect(du, 139, 52, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  const QPoint iconAt = DluRect(du, 15, 17, 0, 0).topLeft();
  successIcon_ = AddIcon(this, kIdcSuccessIcon, SuccessIcon(), iconAt);
  failureIcon_ = AddIcon(this, kIdcFailureIcon, FailureIcon(), iconAt);

  text_ = new QLabel(QString::fromUtf8(kTemplateResultText), this);
  text_->setObjectName(QStringLiteral("message"));
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setGeometry(DluRect(du, 40, 21, 161, 29));
  ShowOutcome(RunOutcome::kTemplate);
}

int CDisableSettingDlg::DoModal() {
  OnInitDialog();
  return exec();
}

void CDisableSettingDlg::OnInitDialog() {
  setWindowIcon(ApplicationIcon());
  const QString dir =
      QDir(settings_.baseDir).filePath(QString::fromUtf8(AskWindows64() ? kDir64 : kDir32));
  bool again = true;
  for (int runs = 0; again && runs < kMaxRuns; ++runs) {
    again = RunOnce(dir);
  }
}

bool CDisableSettingDlg::AskWindows64() const {
  const platform::Windows64Query answer = platform::QueryWindows64(settings_.host);
  if (!answer.error.empty()) {
    qWarning("Tarnwick: %s", answer.error.c_str());
  }
  return answer.is64;
}

bool CDisableSettingDlg::RunOnce(const QString& dir) {
  const QString program = QString::fromUtf8(AskWindows64() ? kPatch64 : kPatch32);
  const QString logPath = QDir(dir).filePath(QString::fromUtf8(kPatchLogName));
  const LogStamp before = StampOf(logPath);
  const bool started = RunPatchProgram(dir, program, StationForTool(settings_.host));
  if (!started) {
    qWarning("Tarnwick: cannot start %s", qUtf8Printable(QDir(dir).filePath(program)));
  }
  // A log the run did not rewrite belongs to an earlier run and says nothing about this one.
  if (before.exists && StampOf(logPath) == before) {
    ShowOutcome(RunOutcome::kNoNewLog);
    return false;
  }
  QByteArrayList lines;
  if (!ReadLogLines(logPath, lines)) {
    ShowOutcome(RunOutcome::kCannotOpenLog);
    return false;
  }
  bool rerun = false;
  for (const QByteArray& line : lines) {
    const auto result = ClassifyResultLine(line);
    if (!result) {
      continue;
    }
    ShowOutcome(FromResult(*result));
    if (*result == ResultOutcome::kSelectiveSuspend) {
      rerun = true;
      std::this_thread::sleep_for(settings_.suspendPause);
    }
  }
  std::this_thread::sleep_for(settings_.afterRunPause);
  return rerun;
}

void CDisableSettingDlg::ShowOutcome(RunOutcome outcome) {
  const OutcomeView& view = ViewOf(outcome);
  outcome_ = outcome;
  text_->setText(QString::fromUtf8(view.text));
  successIcon_->setHidden(!view.successIcon);
  failureIcon_->setHidden(view.successIcon);
}

}  // namespace tarnwick
