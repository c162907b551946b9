/*
 * Builds the main window at a fixed size in dialog units and drives the upgrade from it. The
 * button's slot closes the dialog and then hands it, as an UpgradeUi, to RunUpgrade together with
 * the settings. Through that interface the dialog answers prompts with message boxes and opens the
 * result dialog.
 */
#include "launcher/upgrade_dlg.h"

#include <QAction>
#include <QPushButton>

#include "launcher/about_dlg.h"
#include "launcher/dialog_units.h"
#include "launcher/disable_setting_dlg.h"
#include "launcher/icons.h"
#include "launcher/message_box.h"
#include "launcher/resources.h"

namespace tarnwick {
namespace {

constexpr int kButtonFontCellHeight = 36;

}  // namespace

CUpgradeDlg::CUpgradeDlg(const LauncherSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName(QString::number(kIddUpgrade));
  setWindowTitle(QString::fromUtf8(kAppCaption));
  setWindowIcon(ApplicationIcon());
  // The font comes first: the base units are measured from it, and the window and button sizes
  // follow from those units.
  setFont(QFont(QStringLiteral("MS Shell Dlg"), 8));
  const DialogBaseUnits du = BaseUnitsOf(font());
  setFixedSize(DluSize(du, 223, 94));

  button_ = new QPushButton(QString::fromUtf8(kFwUpgradeButton), this);
  button_->setObjectName(QString::number(kIdcFwUpgrade));
  button_->setGeometry(DluRect(du, 29, 15, 167, 62));
  button_->setDefault(true);
  button_->setFont(FontWithCellHeight(QStringLiteral("Arial"), kButtonFontCellHeight));
  connect(button_, &QPushButton::clicked, this, &CUpgradeDlg::OnFwUpgradeClicked);

  // Linux window managers keep their window menus to themselves: the About item lives in the
  // dialog's context menu and on F1 instead.
  auto* about = new QAction(QString::fromUtf8(kAboutMenuItem), this);
  about->setObjectName(QString::number(kIdmAboutBox));
  about->setShortcut(QKeySequence(Qt::Key_F1));
  about->setShortcutContext(Qt::WindowShortcut);
  connect(about, &QAction::triggered, this, &CUpgradeDlg::OnAbout);
  // Adding the action to the dialog arms F1 and also fills the context menu, which
  // ActionsContextMenu builds from the widget's actions.
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CUpgradeDlg::OnAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CUpgradeDlg::OnFwUpgradeClicked() {
  // The application ends with the main dialog, whatever happens below.
  done(QDialog::Accepted);
  // done() only hides the dialog and tells its exec() loop to stop; exec() cannot return before
  // this slot does, so the object is still there to serve the flow.
  RunUpgrade(*this, settings_);
}

Answer CUpgradeDlg::Ask(const PromptSpec& spec) {
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if (spec.buttons == PromptButtons::kOkCancel) {
    buttons = QMessageBox::Ok | QMessageBox::Cancel;
  } else if (spec.buttons == PromptButtons::kRetryCancel) {
    buttons = QMessageBox::Retry | QMessageBox::Cancel;
  }
  // Used both ways: to pick the default button and, below, to turn the pressed one back into an
  // Answer.
  const auto button = [](Answer answer) {
    switch (answer) {
      case Answer::kOk:
        return QMessageBox::Ok;
      case Answer::kRetry:
        return QMessageBox::Retry;
      case Answer::kCancel:
        break;
    }
    return QMessageBox::Cancel;
  };
  const QMessageBox::Icon icon =
      spec.icon == PromptIcon::kWarning ? QMessageBox::Warning : QMessageBox::Critical;
  const QMessageBox::StandardButton pressed =
      ShowMessageBox(spec.ownedByMainDialog ? this : nullptr, icon, spec.caption, spec.text,
                     buttons, button(spec.defaultAnswer));
  // A pressed Retry matches on the second pass and gives kRetry; whatever matches neither counts
  // as kCancel.
  for (const Answer answer : {Answer::kOk, Answer::kRetry}) {
    if (pressed == button(answer)) {
      return answer;
    }
  }
  return Answer::kCancel;
}

void CUpgradeDlg::ShowResultDialog() {
  CDisableSettingDlg result(settings_, this);
  result.DoModal();
}

}  // namespace tarnwick
