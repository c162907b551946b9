/*
 * Runs the About box modally from its dialog template; the procedure has nothing to set up and
 * only waits to be closed.
 */
#include "launcher/resource_ids.h"
#include "launcher/win32/dialogs.h"

namespace tarnwick::win32 {
namespace {

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      // IDCANCEL also arrives for Esc and the title bar's close button.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

void RunAboutDialog(HWND owner) {
  ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, AboutProc,
                    0);
}

}  // namespace tarnwick::win32
