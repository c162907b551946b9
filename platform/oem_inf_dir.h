#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host_profile.h"
#include "platform/inf_file.h"

namespace platform {

struct WindowsDirQuery {
  bool ok = false;
  std::filesystem::path dir;
  std::string error;  // why there is none
};

// Linux edition: the Windows directory of the emulated host, <station>/<windows_dir of the host
// profile>. A Linux host without a station has none, nor has a station whose host profile is
// unreadable. Windows edition: GetWindowsDirectoryW, whatever a station says.
WindowsDirQuery QueryWindowsDir(const HostEnvironment& env);

struct OemInfList {
  InfResult code = InfResult::kOk;  // kOk or kUnreadable
  std::vector<std::filesystem::path> files;
  std::string detail;  // kUnreadable: the folder and the reason
};

// The installed OEM driver packages: <windowsDir>/INF/OEM*.INF, the folder and the file names
// matched without regard to letter case, sorted by name (then path) for a stable order. Missing
// folders hold no packages; only regular files count.
OemInfList ListOemInfFiles(const std::filesystem::path& windowsDir);

}  // namespace platform
