/*
 * Runs the main dialog and, from its button, the upgrade. RunUpgradeDialog keeps an UpgradeDialog
 * on its stack and passes its address through WM_INITDIALOG into DWLP_USER, where UpgradeProc
 * finds it for later messages. The same object is the UpgradeUi that RunUpgrade gets, so its
 * window handle reaches the prompts and the result dialog as their owner.
 */
#include "launcher/resource_ids.h"
#include "launcher/win32/dialogs.h"

namespace tarnwick::win32 {
namespace {

constexpr int kButtonFontHeight = 36;  // pixels at 96 dots per inch

struct UpgradeDialog final : UpgradeUi {
  const LauncherSettings* settings = nullptr;
  HWND window = nullptr;
  HFONT buttonFont = nullptr;

  Answer Ask(const PromptSpec& spec) override { return AskPrompt(window, spec); }
  void ShowResultDialog() override { RunResultDialog(window, *settings); }
};

void AddAboutItem(HWND dialog) {
  wchar_t item[64] = {};
  HMENU menu = ::GetSystemMenu(dialog, FALSE);
  if (menu != nullptr && ::LoadStringW(::GetModuleHandleW(nullptr), IDS_ABOUTBOX, item, 64) > 0) {
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, item);
  }
}

HFONT MakeButtonFont(HWND dialog) {
  HDC dc = ::GetDC(dialog);
  const int dpi = dc != nullptr ? ::GetDeviceCaps(dc, LOGPIXELSY) : USER_DEFAULT_SCREEN_DPI;
  if (dc != nullptr) {
    ::ReleaseDC(dialog, dc);
  }
  // A positive height means cell height; at 144 dots per inch it is 36 * 144 / 96 = 54 pixels.
  return ::CreateFontW(::MulDiv(kButtonFontHeight, dpi, USER_DEFAULT_SCREEN_DPI), 0, 0, 0,
                       FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_MODERN, L"Arial");
}

INT_PTR CALLBACK UpgradeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer, so only later cases
  // may use it.
  auto* self = reinterpret_cast<UpgradeDialog*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      self = reinterpret_cast<UpgradeDialog*>(lParam);
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      self->window = dialog;
      AddAboutItem(dialog);
      SetApplicationIcon(dialog);
      self->buttonFont = MakeButtonFont(dialog);
      ::SendDlgItemMessageW(dialog, IDC_FW_UPGRADE, WM_SETFONT,
                            reinterpret_cast<WPARAM>(self->buttonFont), TRUE);
      return TRUE;
    }
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of a system command itself, so they are masked off before
      // comparing.
      if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
        RunAboutDialog(dialog);
        return TRUE;
      }
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_FW_UPGRADE && HIWORD(wParam) == BN_CLICKED) {
        // The application ends with the main dialog, whatever happens below.
        ::EndDialog(dialog, IDOK);
        // EndDialog only hides the window and marks it for ending; it is destroyed after this
        // procedure returns, so its handle can still own the prompts.
        RunUpgrade(*self, *self->settings);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

void SetApplicationIcon(HWND dialog) {
  HINSTANCE module = ::GetModuleHandleW(nullptr);
  for (const auto& [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}}) {
    const int size = ::GetSystemMetrics(metric);
    // LR_SHARED leaves the icon with the system, so nothing here destroys it.
    auto* icon = static_cast<HICON>(
        ::LoadImageW(module, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, LR_SHARED));
    ::SendMessageW(dialog, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
  }
}

void RunUpgradeDialog(const LauncherSettings& settings) {
  UpgradeDialog state;
  state.settings = &settings;
  ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_UPGRADE), nullptr,
                    UpgradeProc, reinterpret_cast<LPARAM>(&state));
  // WM_SETFONT does not hand over the font; it is deleted here, once the dialog and its button are
  // gone.
  if (state.buttonFont != nullptr) {
    ::DeleteObject(state.buttonFont);
  }
}

}  // namespace tarnwick::win32
