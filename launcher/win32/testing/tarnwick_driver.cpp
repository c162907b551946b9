// Works Tarnwick.exe's dialogs as a user would, for the tests under Wine: starts it, presses the
// big button, answers the message boxes (OK, or Cancel for the low-battery box), waits for the
// result dialog and prints what each window showed, then presses OK and waits for the end.
//
// Usage: tarnwick_driver.exe PROGRAM WORKDIR SHOTDIR SCENARIO [cancel]
//   PROGRAM   the Tarnwick.exe to start, in WORKDIR as its current directory
//   SHOTDIR   where screenshots are asked for (empty: none): the driver writes
//             SHOTDIR/SCENARIO-STEP.request and waits until SHOTDIR/SCENARIO-STEP.png exists
//   cancel    answer Cancel to the confirmation instead of OK
// Prints "main: CAPTION | BUTTON", "about: CAPTION", "prompt: CAPTION | TEXT", "result: TEXT",
// "icon: ID" and "exit: CODE"; exits 1 when a window does not come or the program does not end.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launcher/resource_ids.h"
#include "platform/windows_text.h"

namespace {

constexpr DWORD kPollMs = 100;
constexpr DWORD kWindowWaitMs = 180000;  // a bound for a hung program, not a timing

using platform::Utf8FromWide;

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  ::GetWindowTextW(window, text, 512);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

struct Search {
  DWORD pid;
  std::function<bool(HWND)> wanted;
  HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  if (pid == search->pid && ::IsWindowVisible(window) && ClassOf(window) == L"#32770" &&
      search->wanted(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND WaitForDialog(DWORD pid, HANDLE process, const std::function<bool(HWND)>& wanted) {
  for (DWORD waited = 0; waited < kWindowWaitMs; waited += kPollMs) {
    Search search{pid, wanted};
    ::EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) {
      return search.found;
    }
    if (::WaitForSingleObject(process, kPollMs) == WAIT_OBJECT_0) {
      return nullptr;
    }
  }
  return nullptr;
}

bool IsMain(HWND w) {
  return ::GetDlgItem(w, IDC_FW_UPGRADE) != nullptr;
}
bool IsResult(HWND w) {
  return ::GetDlgItem(w, IDC_MESSAGE) != nullptr;
}
bool IsAbout(HWND w) {
  return Utf8FromWide(TextOf(w)) == TEXT_ABOUT_CAPTION;
}
bool IsPrompt(HWND w) {
  return !IsMain(w) && !IsResult(w) && !IsAbout(w);
}

// The message box's text: its one static control with text.
std::wstring PromptText(HWND box) {
  std::wstring found;
  for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == L"Static" && !TextOf(child).empty()) {
      found = TextOf(child);
    }
  }
  return found;
}

class Shots {
 public:
  Shots(std::filesystem::path dir, std::wstring scenario)
      : dir_(std::move(dir)), scenario_(std::move(scenario)) {}

  // After the program has drawn what it shows: it waits for input with nothing left to do.
  void Take(HANDLE process, const wchar_t* step) const {
    if (dir_.empty()) {
      return;
    }
    ::WaitForInputIdle(process, kWindowWaitMs);
    const std::wstring name = scenario_ + L"-" + step;
    const std::filesystem::path png = dir_ / (name + L".png");
    std::filesystem::remove(png);
    HANDLE request = ::CreateFileW((dir_ / (name + L".request")).c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (request != INVALID_HANDLE_VALUE) {
      ::CloseHandle(request);
    }
    for (DWORD waited = 0; waited < kWindowWaitMs && !std::filesystem::exists(png);
         waited += kPollMs) {
      ::Sleep(kPollMs);
    }
  }

 private:
  std::filesystem::path dir_;
  std::wstring scenario_;
};

void Press(HWND dialog, int id) {
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

void Say(const char* what, const std::wstring& text) {
  std::printf("%s: %s\n", what, Utf8FromWide(text).c_str());
  std::fflush(stdout);
}

int Drive(const PROCESS_INFORMATION& process, const Shots& shots, bool cancelConfirmation) {
  const DWORD pid = process.dwProcessId;
  HWND main = WaitForDialog(pid, process.hProcess, IsMain);
  if (main == nullptr) {
    std::fprintf(stderr, "tarnwick_driver: the main dialog did not come\n");
    return 1;
  }
  Say("main", TextOf(main) + L" | " + TextOf(::GetDlgItem(main, IDC_FW_UPGRADE)));
  shots.Take(process.hProcess, L"main");
  ::PostMessageW(main, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  if (HWND about = WaitForDialog(pid, process.hProcess, IsAbout); about != nullptr) {
    Say("about", TextOf(about));
    shots.Take(process.hProcess, L"about");
    Press(about, IDOK);
    for (DWORD waited = 0; waited < kWindowWaitMs && ::IsWindow(about); waited += kPollMs) {
      ::Sleep(kPollMs);
    }
  }
  Press(main, IDC_FW_UPGRADE);

  int prompts = 0;
  for (;;) {
    HWND next =
        WaitForDialog(pid, process.hProcess, [](HWND w) { return IsPrompt(w) || IsResult(w); });
    if (next == nullptr) {
      break;  // the program ended without a result dialog
    }
    if (IsResult(next)) {
      Say("result", TextOf(::GetDlgItem(next, IDC_MESSAGE)));
      for (const int id : {IDC_SUCCESS_ICON, IDC_FAILURE_ICON}) {
        if (::IsWindowVisible(::GetDlgItem(next, id))) {
          std::printf("icon: %d\n", id);
        }
      }
      std::fflush(stdout);
      shots.Take(process.hProcess, L"result");
      Press(next, IDOK);
      break;
    }
    Say("prompt", TextOf(next) + L" | " + PromptText(next));
    shots.Take(process.hProcess, (L"prompt" + std::to_wstring(++prompts)).c_str());
    const bool lowBattery = Utf8FromWide(TextOf(next)) == "Low Battery";
    Press(next, lowBattery || cancelConfirmation ? IDCANCEL : IDOK);
    // The box closes before the next window is looked for.
    for (DWORD waited = 0; waited < kWindowWaitMs && ::IsWindow(next); waited += kPollMs) {
      ::Sleep(kPollMs);
    }
  }
  if (::WaitForSingleObject(process.hProcess, kWindowWaitMs) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "tarnwick_driver: the program did not end\n");
    return 1;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  std::printf("exit: %lu\n", static_cast<unsigned long>(code));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool cancel = argc == 6 && std::wstring(argv[5]) == L"cancel";
  if (argc != 5 && !cancel) {
    std::fprintf(stderr, "usage: tarnwick_driver PROGRAM WORKDIR SHOTDIR SCENARIO [cancel]\n");
    return 2;
  }
  std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, argv[2],
                        &startup, &process)) {
    std::fprintf(stderr, "tarnwick_driver: cannot start %s: %s\n", Utf8FromWide(argv[1]).c_str(),
                 platform::SystemMessage(::GetLastError()).c_str());
    return 1;
  }
  const int status = Drive(process, Shots(argv[3], argv[4]), cancel);
  if (status != 0) {
    ::TerminateProcess(process.hProcess, 1);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return status;
}
