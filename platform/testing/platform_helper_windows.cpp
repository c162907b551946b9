// Test helper of the Windows edition's platform tests: a child process to start, lock against,
// or read back. Modes:
//   echo-args ARG...  writes the arguments after the mode, as CommandLineToArgvW reads them,
//                     each ended by NUL, to the file named by KV_HELPER_OUT
//   cwd               writes the current folder to that file
//   try-lock FILE     exit 0 when the lock on FILE was free, 3 when another holder has it
//   exit N            exits with N
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_lock.h"
#include "platform/windows_text.h"

namespace {

bool WriteOut(const std::string& text) {
  const wchar_t* out = ::_wgetenv(L"KV_HELPER_OUT");
  if (out == nullptr) {
    return false;
  }
  std::ofstream file{std::filesystem::path(out), std::ios::binary};
  file << text;
  return file.good();
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) {
    return 2;
  }
  const std::wstring mode = argv[1];
  int rc = 2;
  if (mode == L"echo-args") {
    std::string text;
    for (int i = 2; i < argc; ++i) {
      text += platform::Utf8FromWide(argv[i]);
      text.push_back('\0');
    }
    rc = WriteOut(text) ? 0 : 2;
  } else if (mode == L"cwd") {
    rc = WriteOut(std::filesystem::current_path().string()) ? 0 : 2;
  } else if (mode == L"try-lock" && argc == 3) {
    bool busy = false;
    const int fd = platform::LockFileNow(std::filesystem::path(argv[2]), busy);
    rc = fd >= 0 ? 0 : busy ? 3 : 4;
    platform::ReleaseFileLock(fd);
  } else if (mode == L"exit" && argc == 3) {
    rc = std::wcstol(argv[2], nullptr, 10);
  }
  ::LocalFree(argv);
  return rc;
}
