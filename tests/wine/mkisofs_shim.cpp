// mkisofs for the Windows edition under Wine: runs Debian's genisoimage with this program's
// arguments and ends with its exit code. Wine starts a Linux program by path, but the process
// handle it gives back is signalled at once with exit code 0, so a Windows program cannot wait
// for it (nor share a pipe with it). Here the Linux side runs under /bin/sh, which leaves
// genisoimage's exit status in a file when it ends; this program waits for that file.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

// The command line after the program's own name, exactly as the caller quoted it.
std::wstring ArgumentsOfThisProgram() {
  const wchar_t* line = GetCommandLineW();
  bool quoted = false;
  for (; *line != L'\0'; ++line) {
    if (*line == L'"') {
      quoted = !quoted;
    } else if (!quoted && (*line == L' ' || *line == L'\t')) {
      break;
    }
  }
  while (*line == L' ' || *line == L'\t') {
    ++line;
  }
  return line;
}

// Where the Linux side writes genisoimage's exit status: beside this program, as a Linux path
// (drive Z: is the root of the Linux file system).
std::wstring StatusFile() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  if (path.size() < 2 || (path[0] != L'Z' && path[0] != L'z') || path[1] != L':') {
    return L"";
  }
  path.erase(0, 2);
  for (wchar_t& c : path) {
    if (c == L'\\') {
      c = L'/';
    }
  }
  return path.substr(0, path.rfind(L'/') + 1) + L"status-" + std::to_wstring(GetCurrentProcessId());
}

std::wstring WindowsPath(const std::wstring& linuxPath) {
  std::wstring path = L"Z:" + linuxPath;
  for (wchar_t& c : path) {
    if (c == L'/') {
      c = L'\\';
    }
  }
  return path;
}

}  // namespace

int wmain() {
  const std::wstring status = StatusFile();
  if (status.empty()) {
    std::fwprintf(stderr, L"mkisofs shim: must lie on drive Z:\n");
    return 126;
  }
  const std::wstring statusWindows = WindowsPath(status);
  DeleteFileW(statusWindows.c_str());
  // The status file appears whole (renamed into place) once genisoimage has ended.
  std::wstring command = L"/bin/sh -c \"/usr/bin/genisoimage \\\"$@\\\"; echo $? > " + status +
                         L".part && /bin/mv " + status + L".part " + status + L"\" mkisofs " +
                         ArgumentsOfThisProgram();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fwprintf(stderr, L"mkisofs shim: /bin/sh not started (error %lu)\n", GetLastError());
    return 127;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // A bounded wait: ten minutes is far beyond any image these tests build.
  for (int waited = 0; waited < 60000; ++waited) {
    FILE* file = _wfopen(statusWindows.c_str(), L"rb");
    if (file != nullptr) {
      int code = 125;
      if (std::fscanf(file, "%d", &code) != 1) {
        code = 125;
      }
      std::fclose(file);
      DeleteFileW(statusWindows.c_str());
      return code;
    }
    Sleep(10);
  }
  std::fwprintf(stderr, L"mkisofs shim: genisoimage did not end\n");
  return 124;
}
