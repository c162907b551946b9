#include "launcher/upgrade_app.h"

#include "launcher/core/launcher_settings.h"
#include "launcher/icons.h"
#include "launcher/resources.h"
#include "launcher/upgrade_dlg.h"

namespace tarnwick {

CUpgradeApp::CUpgradeApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Tarnwick"));
  setApplicationVersion(QString::fromUtf8(kFileVersion));
  // The main dialog is gone before the message boxes and the result dialog appear; they must not
  // end the application when the last of them closes.
  setQuitOnLastWindowClosed(false);
}

bool CUpgradeApp::InitInstance() {
  setWindowIcon(ApplicationIcon());
  CUpgradeDlg dlg(LauncherSettings::FromProcess());
  dlg.exec();
  return false;
}

}  // namespace tarnwick
