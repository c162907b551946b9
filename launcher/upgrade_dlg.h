#pragma once

#include <QDialog>

#include "launcher/core/launcher_settings.h"
#include "launcher/core/upgrade_flow.h"

class QPushButton;

namespace tarnwick {

// The main dialog (dialog 155) with its one big button. Pressing it ends the dialog at once and
// then checks the power, asks for confirmation and shows the result dialog, which runs the tool.
class CUpgradeDlg : public QDialog, private UpgradeUi {
  Q_OBJECT

 public:
  explicit CUpgradeDlg(const LauncherSettings& settings, QWidget* parent = nullptr);

  void OnAbout();
  void OnFwUpgradeClicked();

 private:
  Answer Ask(const PromptSpec& spec) override;
  void ShowResultDialog() override;

  LauncherSettings settings_;
  QPushButton* button_ = nullptr;
};

}  // namespace tarnwick
