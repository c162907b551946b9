// What devcon64 prints and returns, in the device console's words for its restart command, so
// that an operator reading a log sees the familiar lines:
//   <instance id, padded to 60 columns>: Restarted
//   1 device(s) restarted.
// Exit codes follow the device console's: 0 done, 1 done but the system must reboot first, 2
// failed, 3 bad usage. One difference: the device console returns 0 when no device matched;
// here that is 2, so that a script never takes "nothing restarted" for a restart. The console
// tool itself waits for the tool and does not look at its exit code.
#ifndef KV_TOOLS_DEVCON_REPORT_H
#define KV_TOOLS_DEVCON_REPORT_H

#include <ostream>
#include <string>

namespace kvtools {

enum DevconExit : int {
  kDevconRestarted = 0,
  kDevconNeedsReboot = 1,
  kDevconFailed = 2,
  kDevconUsage = 3,
};

enum class RestartOutcome { kRestarted, kNeedsReboot, kFailed };

// The line for the device named `id` and the closing line; returns the exit code.
int ReportRestart(std::ostream& out, const std::string& id, RestartOutcome outcome);

// No present device has that instance ID; returns the exit code.
int ReportNotFound(std::ostream& out);

}  // namespace kvtools

#endif  // KV_TOOLS_DEVCON_REPORT_H
