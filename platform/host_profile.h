#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Where the host services are looked up. Tests build one by hand; programs use FromProcess().
struct HostEnvironment {
  std::optional<std::string> kvlSim;  // value of $KVL_SIM, unset when absent or empty
  std::filesystem::path currentDir;   // base for ./sim and a relative $KVL_SIM
  std::filesystem::path powerSupplyRoot = "/sys/class/power_supply";

  static HostEnvironment FromProcess();
};

struct PowerProfile {
  bool queryFails = false;
  std::uint8_t acLine = 1;            // 0 offline, 1 online, 255 unknown
  std::uint8_t batteryPercent = 100;  // 0-100, 255 unknown
};

// The emulated Windows host of a station (<station>/host.json). Defaults are a 64-bit
// Windows 10 on mains power.
struct HostProfile {
  std::uint32_t osMajor = 10;
  std::uint32_t osMinor = 0;
  bool osQueryFails = false;
  bool windows64 = true;
  PowerProfile power;
  std::string registry = "registry.reg";
  std::string windowsDir = "windows";
};

enum class HostSource : std::uint8_t {
  kLinux = 0,    // no station directory: answer from the running Linux system
  kStation = 1,  // a station directory with its host profile (or the defaults)
  kError = 2,    // the station's host.json cannot be read or is malformed
};

struct HostLookup {
  HostSource source = HostSource::kLinux;
  std::filesystem::path stationDir;
  HostProfile profile;
  std::string error;  // names the file and the problem when source is kError
};

// $KVL_SIM when set, else ./sim; empty when that directory does not exist.
std::optional<std::filesystem::path> FindStationDir(const HostEnvironment& env);

// Parses the text of a host profile. On failure returns false and a description of the problem
// (without the file name); `out` is then left unchanged.
bool ParseHostProfile(std::string_view text, HostProfile& out, std::string& problem);

// Reads <stationDir>/host.json; a missing file gives the defaults.
HostLookup LoadHostProfile(const std::filesystem::path& stationDir);

// The station's host profile when a station directory exists, else kLinux.
HostLookup LookUpHost(const HostEnvironment& env);

}  // namespace platform
