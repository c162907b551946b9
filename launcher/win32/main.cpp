#include <windows.h>

#include <commctrl.h>

#include "launcher/win32/dialogs.h"

#ifdef KV_TARNWICK_TEST_BUILD
#include "launcher/win32/test_pauses.h"
#endif

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Restart support only: after an update or a crash Windows may start the program again.
  ::RegisterApplicationRestart(L"", 0);
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);

  tarnwick::LauncherSettings settings = tarnwick::LauncherSettings::FromProcess();
#ifdef KV_TARNWICK_TEST_BUILD
  tarnwick::win32::ApplyTestPauses(settings);
#endif
  tarnwick::win32::RunUpgradeDialog(settings);
  return 0;
}
