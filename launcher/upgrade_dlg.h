#pragma once

#include <QDialog>

#include "launcher/launcher_settings.h"
#include "platform/power.h"

class QPushButton;

namespace tarnwick {

// The main dialog (dialog 155) with its one big button. Pressing it ends the dialog at once and
// then checks the power, asks for confirmation and shows the result dialog, which runs the tool.
class CUpgradeDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CUpgradeDlg(const LauncherSettings& settings, QWidget* parent = nullptr);

  void OnAbout();
  void OnFwUpgradeClicked();

 private:
  bool PowerAllowsUpgrade();
  platform::PowerQuery ReadPowerStatus() const;

  LauncherSettings settings_;
  QPushButton* button_ = nullptr;
};

}  // namespace tarnwick
