#include "platform/console.h"
#include "platform/terminal.h"

#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/windows_text.h"

namespace {

HANDLE Output() {
  return ::GetStdHandle(STD_OUTPUT_HANDLE);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Keeps a coloured message and its colour changes together when threads write at once.
std::mutex& ConsoleMutex() {
  static std::mutex mutex;
  return mutex;
}

// A console takes UTF-16, so our UTF-8 shows whatever its code page; a pipe or a file gets
// the bytes as they are.
void WriteAll(HANDLE handle, std::string_view text) {
  if (IsConsole(handle)) {
    const std::wstring wide = platform::WideFromUtf8(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      DWORD written = 0;
      if (!::WriteConsoleW(handle, rest.data(), static_cast<DWORD>(rest.size()), &written,
                           nullptr) ||
          written == 0) {
        return;  // a console that went away loses output, never the run
      }
      rest.remove_prefix(written);
    }
    return;
  }
  while (!text.empty()) {
    DWORD written = 0;
    if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

// Prepared before the handler is installed, so that the handler only writes.
std::string g_refusal;

// Runs on a thread of its own: Ctrl+C, Ctrl+Break and closing the window are refused while a run
// may be burning. For the close, Windows ends the process anyway some seconds after the
// handler returns; the message then at least says why the window did not close at once.
BOOL WINAPI RefuseStop(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      ConsoleWriteColored(kColorRed, g_refusal);
      return TRUE;
    default:
      return FALSE;
  }
}

// The console's own attribute, never escape sequences: a console may accept the mode that asks
// for them and still print them as text (Wine's does), and the attribute works on every console.
void ApplyColor(uint16_t attribute) {
  ::SetConsoleTextAttribute(Output(), attribute);
}

}  // namespace

bool ConsoleUsesColor() {
  return ShouldUseColor(ConsoleIsTerminal(), std::getenv("NO_COLOR"));
}

void ConsoleWrite(std::string_view text) {
  WriteAll(Output(), text);
}

void ConsoleWriteColored(uint16_t attribute, std::string_view text) {
  if (!ConsoleUsesColor()) {
    ConsoleWrite(text);
    return;
  }
  const std::lock_guard<std::mutex> lock(ConsoleMutex());
  ApplyColor(attribute);
  WriteAll(Output(), text);
  ApplyColor(kColorNormal);
}

void SetTextColor(uint16_t attribute) {
  if (ConsoleUsesColor()) {
    const std::lock_guard<std::mutex> lock(ConsoleMutex());
    ApplyColor(attribute);
  }
}

// What "cls" does: blanks the whole buffer in the current colours and homes the cursor.
void ClearConsole() {
  const HANDLE out = Output();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!IsConsole(out) || !::GetConsoleScreenBufferInfo(out, &info)) {
    return;
  }
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  const COORD home{0, 0};
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(out, L' ', cells, home, &done);
  ::FillConsoleOutputAttribute(out, info.wAttributes, cells, home, &done);
  ::SetConsoleCursorPosition(out, home);
}

bool ConsoleIsTerminal() {
  return IsConsole(Output());
}

bool ConsoleIsInteractive() {
  return IsConsole(::GetStdHandle(STD_INPUT_HANDLE)) && ConsoleIsTerminal();
}

void WaitForEnter() {
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  char c = '\0';
  while (c != '\n') {
    DWORD got = 0;
    if (!::ReadFile(in, &c, 1, &got, nullptr) || got == 0) {
      return;
    }
  }
}

void InstallStopRefusal(const char* refusal) {
  g_refusal = refusal;
  ::SetConsoleCtrlHandler(RefuseStop, TRUE);
}
