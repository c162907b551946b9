#pragma once

#include <QApplication>

namespace tarnwick {

// The application: it shows the main dialog once and ends when that dialog ends.
class CUpgradeApp : public QApplication {
  Q_OBJECT

 public:
  CUpgradeApp(int& argc, char** argv);

  // Shows the main dialog modally; returns false, so the application ends afterwards.
  bool InitInstance();
};

}  // namespace tarnwick
