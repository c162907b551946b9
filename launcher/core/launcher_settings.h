#pragma once

#include <chrono>
#include <filesystem>

#include "platform/host_profile.h"

namespace tarnwick {

// What the launcher reads from its surroundings and how long it waits. Programs take
// FromProcess(); tests point it at a temporary folder and shorten the pauses.
struct LauncherSettings {
  std::filesystem::path baseDir;   // the current directory at start: x64/ and x86/ live below it
  platform::HostEnvironment host;  // where the power status and the host's bitness come from
  std::chrono::milliseconds suspendPause{10000};  // after each selective-suspend result
  std::chrono::milliseconds afterRunPause{50};    // after reading the log of each run
  // A failing power query is asked again; a query that keeps failing counts as unknown power.
  int powerQueryAttempts = 10;
  std::chrono::milliseconds powerRetryPause{100};

  static LauncherSettings FromProcess();
};

}  // namespace tarnwick
