#include "diaglib/sim/station/host_profile.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "platform/host_profile.h"

namespace kvsim {
namespace {

using Json = nlohmann::ordered_json;

}  // namespace

// Each part as the tool reads it: a 32-bit number.
bool ValidOsVersion(std::string_view text) {
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    return false;
  }
  const auto fits = [](std::string_view part) {
    uint32_t value = 0;
    const char* end = part.data() + part.size();
    const auto [ptr, ec] = std::from_chars(part.data(), end, value);
    return !part.empty() && ec == std::errc() && ptr == end &&
           std::isdigit(static_cast<unsigned char>(part[0]));
  };
  return fits(text.substr(0, dot)) && fits(text.substr(dot + 1));
}

std::string HostProfileToText(const HostProfile& host) {
  Json j;
  j["os_version"] = host.os_version;
  j["os_query_fails"] = host.os_query_fails;
  j["windows64"] = host.windows64;
  j["power"] = {{"query_fails", host.power_query_fails},
                {"ac_line", host.ac_line},
                {"battery_percent", host.battery_percent}};
  j["registry"] = host.registry;
  j["windows_dir"] = host.windows_dir;
  return j.dump(2) + "\n";
}

// The platform layer reads the file for the tool; the same reader keeps the two from ever
// disagreeing on what a station's host may say.
bool HostProfileFromText(std::string_view text, HostProfile* host, std::string* error) {
  platform::HostProfile read;
  if (!platform::ParseHostProfile(text, read, *error)) {
    return false;
  }
  HostProfile h;
  h.os_version = std::to_string(read.osMajor) + "." + std::to_string(read.osMinor);
  h.os_query_fails = read.osQueryFails;
  h.windows64 = read.windows64;
  h.power_query_fails = read.power.queryFails;
  h.ac_line = read.power.acLine;
  h.battery_percent = read.power.batteryPercent;
  h.registry = read.registry;
  h.windows_dir = read.windowsDir;
  *host = h;
  return true;
}

}  // namespace kvsim
