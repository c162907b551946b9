// host.json: the Windows host the platform layer emulates in place of the real services (version
// query, bitness, power status, registry store, Windows directory).
#ifndef KVSIM_STATION_HOST_PROFILE_H
#define KVSIM_STATION_HOST_PROFILE_H

#include <string>
#include <string_view>

namespace kvsim {

struct HostProfile {
  std::string os_version = "10.0";  // "major.minor" the version query reports
  bool os_query_fails = false;
  bool windows64 = true;
  bool power_query_fails = false;
  int ac_line = 1;            // 0 offline, 1 online, 255 unknown
  int battery_percent = 100;  // 0-100, 255 unknown
  std::string registry = "registry.reg";
  std::string windows_dir = "windows";

  bool operator==(const HostProfile&) const = default;
};

std::string HostProfileToText(const HostProfile& host);
// Keys left out keep the defaults above.
bool HostProfileFromText(std::string_view text, HostProfile* host, std::string* error);

// "major.minor" with both parts decimal numbers.
bool ValidOsVersion(std::string_view text);

}  // namespace kvsim

#endif  // KVSIM_STATION_HOST_PROFILE_H
