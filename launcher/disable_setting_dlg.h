#pragma once

#include <QDialog>
#include <cstdint>

#include "launcher/launcher_settings.h"

class QLabel;

namespace tarnwick {

// What the result dialog shows.
enum class RunOutcome : std::uint8_t {
  kTemplate = 0,          // no result line: the template text, the failure icon
  kSuccess = 1,           // a result line with 0x00
  kSelectiveSuspend = 2,  // a result line with 0x1C
  kFailure = 3,           // a result line with any other code
  kCannotOpenLog = 4,     // patch.log cannot be opened
  kNoNewLog = 5,          // patch.log is the one left from before: the run wrote nothing
};

inline constexpr int kMaxRuns = 3;

// The result dialog (dialog 151). Its initialisation runs the console tool one to three times,
// blocking, and then shows the outcome of the last run until OK is pressed.
class CDisableSettingDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CDisableSettingDlg(const LauncherSettings& settings, QWidget* parent = nullptr);

  // Runs the tool and sets the outcome; the dialog is still hidden. DoModal calls it first.
  void OnInitDialog();
  int DoModal();

  RunOutcome outcome() const { return outcome_; }

 private:
  bool AskWindows64() const;
  void ShowOutcome(RunOutcome outcome);
  // One run of the tool and the reading of its log; true when it asks to be run again.
  bool RunOnce(const QString& dir);

  LauncherSettings settings_;
  RunOutcome outcome_ = RunOutcome::kTemplate;
  QLabel* successIcon_ = nullptr;
  QLabel* failureIcon_ = nullptr;
  QLabel* text_ = nullptr;
};

}  // namespace tarnwick
