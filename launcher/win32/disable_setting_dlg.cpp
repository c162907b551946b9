/*
 * Shows the result dialog and runs the tool from inside its initialisation. WM_INITDIALOG wraps
 * the window in a ResultDialog host and passes it with the settings to RunPatchLoop; RunProgram
 * starts the tool hidden and blocks until it exits, and Show puts an outcome's text and icon into
 * the dialog. The handler returns only after the loop, so OK is handled afterwards.
 */
#include <string>

#include "launcher/core/problem_report.h"
#include "launcher/core/run_loop.h"
#include "launcher/resource_ids.h"
#include "launcher/win32/dialogs.h"
#include "platform/windows_text.h"

namespace tarnwick::win32 {
namespace {

constexpr std::size_t kCommandLineChars = 128;

class ResultDialog final : public RunHost {
 public:
  explicit ResultDialog(HWND window) : window_(window) {}

  bool RunProgram(const std::filesystem::path& dir, const std::string& program) override {
    // The tool's folder becomes the current directory, and its own copy is the one started:
    // the application name is the full path, so no search can find another.
    if (!::SetCurrentDirectoryW(dir.c_str())) {
      // A failed change of directory is reported but does not stop the start, which uses the path
      // built from dir.
      ReportProblem("cannot enter " + dir.string() + ": " +
                    platform::SystemMessage(::GetLastError()));
    }
    const std::wstring name = platform::WideFromUtf8(program + ".exe");
    const std::wstring path = (dir / name).wstring();
    // CreateProcessW needs a writable command line. The array starts zeroed and at most 127
    // characters are copied, so a terminator remains.
    wchar_t commandLine[kCommandLineChars] = {};
    name.copy(commandLine, kCommandLineChars - 1);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(path.c_str(), commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
      ReportProblem("cannot start " + platform::Utf8FromWide(path) + ": " +
                    platform::SystemMessage(::GetLastError()));
      return false;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.hProcess, &exitCode);  // the log tells the outcome, not this
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // True means that the tool started and has ended, whatever its exit code; false is kept for a
    // failed start.
    return true;
  }

  void Show(RunOutcome outcome) override {
    const OutcomeView& view = ViewOf(outcome);
    ::SetDlgItemTextW(window_, IDC_MESSAGE, platform::WideFromUtf8(view.text).c_str());
    ::ShowWindow(::GetDlgItem(window_, IDC_SUCCESS_ICON), view.successIcon ? SW_SHOW : SW_HIDE);
    ::ShowWindow(::GetDlgItem(window_, IDC_FAILURE_ICON), view.successIcon ? SW_HIDE : SW_SHOW);
  }

 private:
  HWND window_;
};

INT_PTR CALLBACK ResultProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetApplicationIcon(dialog);
      ResultDialog host(dialog);
      // lParam carries the address RunResultDialog passed in; the settings stay valid because
      // DialogBoxParamW blocks until the dialog ends.
      RunPatchLoop(host, *reinterpret_cast<const LauncherSettings*>(lParam));
      return TRUE;
    }
    case WM_COMMAND:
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

void RunResultDialog(HWND owner, const LauncherSettings& settings) {
  ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_DISABLE_SETTING), owner,
                    ResultProc, reinterpret_cast<LPARAM>(&settings));
}

}  // namespace tarnwick::win32
