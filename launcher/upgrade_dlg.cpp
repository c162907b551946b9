#include "launcher/upgrade_dlg.h"

#include <QAction>
#include <QPushButton>
#include <thread>

#include "launcher/about_dlg.h"
#include "launcher/dialog_units.h"
#include "launcher/disable_setting_dlg.h"
#include "launcher/icons.h"
#include "launcher/message_box.h"
#include "launcher/power_check.h"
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
  if (!PowerAllowsUpgrade()) {
    return;
  }
  if (ShowMessageBox(nullptr, QMessageBox::Warning, kAppCaption, kConfirmText,
                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok) {
    return;
  }
  CDisableSettingDlg result(settings_, this);
  result.DoModal();
}

bool CUpgradeDlg::PowerAllowsUpgrade() {
  for (;;) {
    switch (JudgePowerStatus(ReadPowerStatus())) {
      case PowerVerdict::kGoOn:
        return true;
      case PowerVerdict::kLowBattery:
        if (ShowMessageBox(nullptr, QMessageBox::Critical, kLowBatteryCaption, kLowBatteryText,
                           QMessageBox::Retry | QMessageBox::Cancel,
                           QMessageBox::Retry) == QMessageBox::Retry) {
          continue;
        }
        return false;
      case PowerVerdict::kUnknown:
        ShowMessageBox(this, QMessageBox::Critical, kAppCaption, kUnknownPowerText, QMessageBox::Ok,
                       QMessageBox::Ok);
        return false;
    }
  }
}

platform::PowerQuery CUpgradeDlg::ReadPowerStatus() const {
  platform::PowerQuery query;
  for (int attempt = 0; attempt < settings_.powerQueryAttempts; ++attempt) {
    if (attempt > 0) {
      std::this_thread::sleep_for(settings_.powerRetryPause);
    }
    query = platform::QuerySystemPowerStatus(settings_.host);
    if (query.ok) {
      return query;
    }
  }
  qWarning("Tarnwick: the power status cannot be read%s%s", query.error.empty() ? "" : ": ",
           query.error.c_str());
  return query;
}

}  // namespace tarnwick
