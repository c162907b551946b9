#pragma once

#include <QDialog>

namespace tarnwick {

// The About box (dialog 100): icon, program name and version, the vendor's notice, OK.
class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace tarnwick
