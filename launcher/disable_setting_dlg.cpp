/*
 * Builds the result dialog and acts as the host of the run loop. DoModal first lets RunPatchLoop
 * run to its end, which calls back into RunProgram and Show, and only then opens the dialog with
 * the final text and icon in place.
 */
#include "launcher/disable_setting_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "launcher/core/problem_report.h"
#include "launcher/dialog_units.h"
#include "launcher/icons.h"
#include "launcher/patch_runner.h"
#include "launcher/resources.h"

namespace tarnwick {
namespace {

// The label belongs to parent, which deletes it; the numeric object name lets it be found by
// resource identifier.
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
  // Must follow setFont, because all positions below are scaled by the font measured here.
  const DialogBaseUnits du = BaseUnitsOf(font());
  setFixedSize(DluSize(du, 215, 77));

  auto* ok = new QPushButton(QString::fromUtf8(kOkButton), this);
  ok->setObjectName(QString::number(kIdOk));
  ok->setGeometry(DluRect(du, 139, 52, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  // Both icons take the same spot; Show keeps exactly one of them unhidden.
  const QPoint iconAt = DluRect(du, 15, 17, 0, 0).topLeft();
  successIcon_ = AddIcon(this, kIdcSuccessIcon, SuccessIcon(), iconAt);
  failureIcon_ = AddIcon(this, kIdcFailureIcon, FailureIcon(), iconAt);

  text_ = new QLabel(QString::fromUtf8(kTemplateResultText), this);
  text_->setObjectName(QStringLiteral("message"));
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setGeometry(DluRect(du, 40, 21, 161, 29));
  // Comes last because Show dereferences the text and both icon labels.
  Show(RunOutcome::kTemplate);
}

int CDisableSettingDlg::DoModal() {
  // Blocks while the tool runs, so the dialog appears only after the last run.
  OnInitDialog();
  return exec();
}

void CDisableSettingDlg::OnInitDialog() {
  setWindowIcon(ApplicationIcon());
  RunPatchLoop(*this, settings_);
}

bool CDisableSettingDlg::RunProgram(const std::filesystem::path& dir, const std::string& program) {
  const QString qdir = QString::fromStdString(dir.string());
  const bool started =
      RunPatchProgram(qdir, QString::fromStdString(program), StationForTool(settings_.host));
  // The run loop does not look at the returned flag, so the reason is reported here.
  if (!started) {
    ReportProblem("cannot start " + (dir / program).string());
  }
  return started;
}

void CDisableSettingDlg::Show(RunOutcome outcome) {
  const OutcomeView& view = ViewOf(outcome);
  outcome_ = outcome;
  text_->setText(QString::fromUtf8(view.text));
  successIcon_->setHidden(!view.successIcon);
  failureIcon_->setHidden(view.successIcon);
}

}  // namespace tarnwick
