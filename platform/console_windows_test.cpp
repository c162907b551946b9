#include "platform/console.h"
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/whole_file.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

// Standard output sent to a file while alive, as when the tool's output is redirected.
class RedirectedOutput {
 public:
  explicit RedirectedOutput(const std::filesystem::path& file)
      : file_(file), saved_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
    handle_ = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ::SetStdHandle(STD_OUTPUT_HANDLE, handle_);
  }
  ~RedirectedOutput() {
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved_);
    ::CloseHandle(handle_);
  }
  RedirectedOutput(const RedirectedOutput&) = delete;
  RedirectedOutput& operator=(const RedirectedOutput&) = delete;

  std::string Text() const {
    std::string text;
    std::string error;
    platform::ReadWholeFile(file_, text, error);
    return text;
  }

 private:
  std::filesystem::path file_;
  HANDLE saved_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Redirected output gets the text alone: no colour sequences or attributes, no clearing.
TEST(WindowsConsole, RedirectedOutputGetsPlainText) {
  TempDir dir;
  RedirectedOutput out(dir.Path() / "out.txt");
  EXPECT_FALSE(ConsoleIsTerminal());
  EXPECT_FALSE(ConsoleIsInteractive());
  EXPECT_FALSE(ConsoleUsesColor());
  ConsoleWrite("one\r\n");
  ConsoleWriteColored(kColorRed, "two\r\n");
  SetTextColor(kColorYellow);
  ClearConsole();
  ConsoleWrite("caf\xc3\xa9\r\n");
  EXPECT_EQ(out.Text(), "one\r\ntwo\r\ncaf\xc3\xa9\r\n");
}

// Standard output sent to a console screen buffer of its own while alive, as when the tool runs
// in a console window; the buffer's cells are read back to see what the console shows.
class ScreenBuffer {
 public:
  // A console of the test's own; under Wine, one whose cells can be read needs a display (the
  // Windows stage runs under Xvfb).
  ScreenBuffer() : saved_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
    ::FreeConsole();
    ::AllocConsole();
    handle_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    DWORD mode = 0;
    if (handle_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle_, &mode)) {
      ::SetConsoleTextAttribute(handle_, kColorNormal);
      ::SetStdHandle(STD_OUTPUT_HANDLE, handle_);
      ready_ = true;
    }
  }
  ~ScreenBuffer() {
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved_);
    if (handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
    }
  }
  ScreenBuffer(const ScreenBuffer&) = delete;
  ScreenBuffer& operator=(const ScreenBuffer&) = delete;

  bool Ready() const { return ready_; }

  std::wstring Row(SHORT row, DWORD length) const {
    std::wstring text(length, L'\0');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(handle_, text.data(), length, COORD{0, row}, &read);
    text.resize(read);
    return text;
  }

  WORD Attribute(SHORT column, SHORT row) const {
    WORD attribute = 0;
    DWORD read = 0;
    ::ReadConsoleOutputAttribute(handle_, &attribute, 1, COORD{column, row}, &read);
    return attribute;
  }

  COORD Cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(handle_, &info);
    return info.dwCursorPosition;
  }

 private:
  HANDLE saved_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool ready_ = false;
};

// In a console the text arrives as UTF-16 (so UTF-8 shows whatever the code page), a coloured
// message takes its colour and the colour after it is back to normal, and clearing blanks the
// buffer and homes the cursor.
TEST(WindowsConsole, AConsoleShowsTextColoursAndClears) {
  ::_putenv("NO_COLOR=");  // removes it: any NO_COLOR turns colour off
  ScreenBuffer screen;
  ASSERT_TRUE(screen.Ready()) << "no console with readable cells (under Wine: run under xvfb-run)";
  EXPECT_TRUE(ConsoleIsTerminal());
  EXPECT_TRUE(ConsoleUsesColor());
  ConsoleWrite("caf\xc3\xa9 ");
  ConsoleWriteColored(kColorRed, "red");
  ConsoleWrite(" after\r\n");
  EXPECT_EQ(screen.Row(0, 14), L"caf\u00e9 red after");
  EXPECT_EQ(screen.Attribute(0, 0), kColorNormal);
  EXPECT_EQ(screen.Attribute(5, 0) & 0x0F, kColorRed);
  EXPECT_EQ(screen.Attribute(7, 0) & 0x0F, kColorRed);
  EXPECT_EQ(screen.Attribute(9, 0), kColorNormal);
  EXPECT_EQ(screen.Cursor().Y, 1);

  SetTextColor(kColorYellow);
  ConsoleWrite("warn");
  SetTextColor(kColorNormal);
  EXPECT_EQ(screen.Attribute(0, 1) & 0x0F, kColorYellow);

  ClearConsole();
  EXPECT_EQ(screen.Row(0, 14), std::wstring(14, L' '));
  EXPECT_EQ(screen.Row(1, 4), std::wstring(4, L' '));
  EXPECT_EQ(screen.Cursor().X, 0);
  EXPECT_EQ(screen.Cursor().Y, 0);
}

// The events go through CtrlRoutine, the routine by which the system delivers a console event to
// a process: it runs the handler chain and ends the process when no handler takes the event.
// The refusal is printed for each, and the test process lives on.
TEST(WindowsConsole, StopEventsAreRefused) {
  using CtrlRoutineFn = DWORD(WINAPI*)(void*);
  const auto ctrlRoutine = reinterpret_cast<CtrlRoutineFn>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
  ASSERT_NE(ctrlRoutine, nullptr);
  ::SetConsoleCtrlHandler(nullptr, FALSE);  // Ctrl+C is not to be ignored by inheritance
  TempDir dir;
  RedirectedOutput out(dir.Path() / "out.txt");
  InstallStopRefusal("Stop refused.\n");
  for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT}) {
    ctrlRoutine(reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)));
  }
  EXPECT_EQ(out.Text(), "Stop refused.\nStop refused.\nStop refused.\n");
}

}  // namespace KV_UNITY_ID
