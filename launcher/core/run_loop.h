#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "launcher/core/launcher_settings.h"

namespace tarnwick {

// What the result dialog shows.
enum class RunOutcome : std::uint8_t {
  kTemplate = 0,          // no result line: the template text, the failure icon
  kSuccess = 1,           // a result line with 0x00
  kSelectiveSuspend = 2,  // a result line with 0x1C
  kFailure = 3,           // a result line with any other code
  kCannotOpenLog = 4,     // patch.log cannot be opened
  kNoNewLog = 5,          // patch.log is the one left from before: the run wrote nothing
};

inline constexpr int kMaxRuns = 3;

struct OutcomeView {
  RunOutcome outcome;
  const char* text;
  bool successIcon;  // icon control 1001 shown, else 1006
};

const OutcomeView& ViewOf(RunOutcome outcome);

// What the run loop needs from the result dialog and the operating system.
class RunHost {
 public:
  virtual ~RunHost() = default;
  // Starts the console tool `program` (its name without a file suffix) of `dir`, in `dir`, with
  // a hidden window and nothing to read, and waits for it without a time limit. False when it
  // could not be started (the host has said why).
  virtual bool RunProgram(const std::filesystem::path& dir, const std::string& program) = 0;
  // Sets the dialog's text and icons.
  virtual void Show(RunOutcome outcome) = 0;
};

// The result dialog's initialisation: runs the tool of x64/ (64-bit Windows) or x86/ one to three
// times, blocking, and shows what each run's patch.log says. Returns the outcome shown last.
RunOutcome RunPatchLoop(RunHost& host, const LauncherSettings& settings);

}  // namespace tarnwick
