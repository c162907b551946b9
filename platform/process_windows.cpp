#include "platform/process.h"

#include <windows.h>

#include <cstdlib>
#include <system_error>

#include "platform/command_line.h"
#include "platform/windows_text.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

bool IsRegularFile(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

// `dir`\`name`, or with ".exe" added when the name has no extension of its own.
std::optional<fs::path> FindIn(const fs::path& dir, const fs::path& name) {
  if (IsRegularFile(dir / name)) {
    return dir / name;
  }
  if (!name.has_extension() && IsRegularFile(dir / fs::path(name).concat(L".exe"))) {
    return dir / fs::path(name).concat(L".exe");
  }
  return std::nullopt;
}

// The own folder first, then PATH, as the Linux edition searches; never the current folder,
// which CreateProcessW would try on its own.
std::optional<fs::path> Resolve(std::string_view program, const std::optional<fs::path>& ownDir) {
  const fs::path name(WideFromUtf8(program));
  if (program.find_first_of("/\\:") != std::string_view::npos) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(name, ec);
    return FindIn(ec ? name.parent_path() : absolute.parent_path(), name.filename());
  }
  if (ownDir) {
    if (auto found = FindIn(*ownDir, name)) {
      return found;
    }
  }
  const wchar_t* path = ::_wgetenv(L"PATH");
  std::wstring_view rest = path == nullptr ? L"" : path;
  while (!rest.empty()) {
    const std::size_t semicolon = rest.find(L';');
    const std::wstring_view dir = rest.substr(0, semicolon);
    rest = semicolon == std::wstring_view::npos ? L"" : rest.substr(semicolon + 1);
    if (!dir.empty()) {
      if (auto found = FindIn(fs::path(dir), name)) {
        return found;
      }
    }
  }
  return std::nullopt;
}

ProgramResult NotStarted(std::string error) {
  ProgramResult r;
  r.error = std::move(error);
  return r;
}

// Handles to close on every way out.
class Handles {
 public:
  Handles() = default;
  ~Handles() {
    for (HANDLE h : {process_, thread_, nul_}) {
      if (h != nullptr && h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
      }
    }
  }
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;

  HANDLE process_ = nullptr;
  HANDLE thread_ = nullptr;
  HANDLE nul_ = INVALID_HANDLE_VALUE;
};

// The child's standard handles must be inheritable to be handed over.
HANDLE Inheritable(DWORD which) {
  const HANDLE h = ::GetStdHandle(which);
  if (h != nullptr && h != INVALID_HANDLE_VALUE) {
    ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  return h;
}

}  // namespace

// The rules CommandLineToArgvW and the C runtime read a command line by: an argument goes in
// quotes when empty or holding a space, tab or quote; inside quotes a quote is escaped with a
// backslash, and backslashes are doubled only where a quote follows them.
std::wstring QuoteArgument(std::wstring_view arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(arg);
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

std::optional<fs::path> OwnProgramDir() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return std::nullopt;
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      return fs::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

ProgramResult RunProgram(std::string_view program, const std::vector<std::string>& args,
                         const ProgramOptions& options) {
  if (program.empty()) {
    return NotStarted("no program name given");
  }
  std::error_code ec;
  if (!options.workingDir.empty() && !fs::is_directory(options.workingDir, ec)) {
    return NotStarted(std::string(program) + ": working directory " + options.workingDir.string() +
                      " is not a folder");
  }
  const std::optional<fs::path> path =
      Resolve(program, options.ownDir ? options.ownDir : OwnProgramDir());
  if (!path) {
    return NotStarted(std::string(program) + ": cannot start: no such program");
  }
  std::wstring commandLine = QuoteArgument(WideFromUtf8(program));
  for (const std::string& arg : args) {
    commandLine.append(L" ").append(QuoteArgument(WideFromUtf8(arg)));
  }

  Handles handles;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = Inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = Inheritable(STD_ERROR_HANDLE);
  if (options.discardOutput) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    handles.nul_ = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, OPEN_EXISTING, 0, nullptr);
    if (handles.nul_ == INVALID_HANDLE_VALUE) {
      return NotStarted(std::string(program) +
                        ": cannot open NUL: " + SystemMessage(::GetLastError()));
    }
    startup.hStdOutput = handles.nul_;
  }
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(path->c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        options.workingDir.empty() ? nullptr : options.workingDir.c_str(), &startup,
                        &info)) {
    return NotStarted(std::string(program) + ": cannot start: " + SystemMessage(::GetLastError()));
  }
  handles.process_ = info.hProcess;
  handles.thread_ = info.hThread;

  ProgramResult r;
  DWORD code = 0;
  if (::WaitForSingleObject(info.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(info.hProcess, &code)) {
    r.outcome = ProgramOutcome::kWaitFailed;
    r.error = std::string(program) + ": cannot wait for it: " + SystemMessage(::GetLastError());
    return r;
  }
  // An unhandled exception (0xC0000005 and the like) ends a program the way a signal does on
  // Linux; its code stays in exitCode.
  r.exitCode = static_cast<int>(code);
  r.outcome =
      (code & 0xC0000000u) == 0xC0000000u ? ProgramOutcome::kSignalled : ProgramOutcome::kExited;
  return r;
}

}  // namespace platform
