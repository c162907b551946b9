#include "platform/console.h"
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/whole_file.h"
#include "tests/support/temp_dir.h"

namespace {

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

}  // namespace
