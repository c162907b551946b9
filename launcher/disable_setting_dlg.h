#pragma once

#include <QDialog>

#include "launcher/core/launcher_settings.h"
#include "launcher/core/run_loop.h"

class QLabel;

namespace tarnwick {

// The result dialog (dialog 151). Its initialisation runs the console tool one to three times,
// blocking, and then shows the outcome of the last run until OK is pressed.
class CDisableSettingDlg : public QDialog, private RunHost {
  Q_OBJECT

 public:
  explicit CDisableSettingDlg(const LauncherSettings& settings, QWidget* parent = nullptr);

  // Runs the tool and sets the outcome; the dialog is still hidden. DoModal calls it first.
  void OnInitDialog();
  int DoModal();

  RunOutcome outcome() const { return outcome_; }

 private:
  bool RunProgram(const std::filesystem::path& dir, const std::string& program) override;
  void Show(RunOutcome outcome) override;

  LauncherSettings settings_;
  RunOutcome outcome_ = RunOutcome::kTemplate;
  QLabel* successIcon_ = nullptr;
  QLabel* failureIcon_ = nullptr;
  QLabel* text_ = nullptr;
};

}  // namespace tarnwick
