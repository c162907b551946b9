#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ProgramOutcome : std::uint8_t {
  kExited = 0,      // ran to its end; exitCode holds its exit code
  kNotStarted = 1,  // not found, not executable, or its working directory is not usable
  kSignalled = 2,   // ended by a signal (a crash, a kill)
  kWaitFailed = 3,  // started, but could not be waited for
};

struct ProgramResult {
  ProgramOutcome outcome = ProgramOutcome::kNotStarted;
  int exitCode = -1;  // kExited
  int signal = 0;     // kSignalled
  std::string error;  // kNotStarted, kWaitFailed: what failed, naming the program

  bool Exited() const { return outcome == ProgramOutcome::kExited; }
};

struct ProgramOptions {
  std::filesystem::path workingDir;  // empty: the caller's current directory
  bool discardOutput = false;        // send the program's standard output to /dev/null (NUL)
  // Searched before PATH; unset: the folder of the running executable (OwnProgramDir()).
  std::optional<std::filesystem::path> ownDir;
};

// The folder of the running executable (from /proc/self/exe; GetModuleFileNameW on Windows), so
// that programs installed beside ours are found first.
std::optional<std::filesystem::path> OwnProgramDir();

// Starts `program` with `args` (argv[0] is `program` itself) and waits for it without a time
// limit. The arguments reach the program exactly as given: no shell is involved. A name without
// '/' is looked up in the own folder first, then in PATH; a path is taken as it is (a relative
// one from the caller's current directory, also when `workingDir` is set). On Windows a name
// without an extension also matches "<name>.exe", a path may use '\', the command line is quoted
// so that the program's CommandLineToArgvW gives back `args` exactly, and an unhandled exception
// (an exit code 0xC0000000 and up) counts as kSignalled, its code in exitCode.
ProgramResult RunProgram(std::string_view program, const std::vector<std::string>& args,
                         const ProgramOptions& options = {});

}  // namespace platform
