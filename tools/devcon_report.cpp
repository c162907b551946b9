#include "tools/devcon_report.h"

#include <iomanip>

namespace kvtools {
namespace {

constexpr int kIdColumns = 60;

const char* Word(RestartOutcome outcome) {
  switch (outcome) {
    case RestartOutcome::kRestarted:
      return "Restarted";
    case RestartOutcome::kNeedsReboot:
      return "Requires reboot";
    case RestartOutcome::kFailed:
      return "Restart failed";
  }
  return "Restart failed";
}

}  // namespace

int ReportRestart(std::ostream& out, const std::string& id, RestartOutcome outcome) {
  out << std::left << std::setw(kIdColumns) << id << std::setw(0) << ": " << Word(outcome) << "\n";
  switch (outcome) {
    case RestartOutcome::kRestarted:
      out << "1 device(s) restarted.\n";
      return kDevconRestarted;
    case RestartOutcome::kNeedsReboot:
      out << "The 1 device(s) are ready to be restarted. To restart the devices, reboot the "
             "system.\n";
      return kDevconNeedsReboot;
    case RestartOutcome::kFailed:
      break;
  }
  // The device console counts only the devices it restarted, so its closing line after a
  // failure is the one for no device at all.
  return ReportNotFound(out);
}

int ReportNotFound(std::ostream& out) {
  out << "No matching devices found.\n";
  return kDevconFailed;
}

}  // namespace kvtools
