/*
 * Decides which host to answer for: the running Linux system, or a station described by a JSON
 * file. LookUpHost finds the station directory and hands it to LoadHostProfile, which reads
 * host.json and passes its text to ParseHostProfile. The Read helpers below that share one
 * convention: an absent key keeps the value already in place and counts as success, while a wrong
 * type or value fills `problem` and returns false, which ends the chain of && calls.
 */
#include "platform/host_profile.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace platform {
namespace {

using nlohmann::json;

// The whole text must be digits that fit 32 bits. from_chars accepts no sign for an unsigned type
// and no leading space, and ptr == end refuses leftovers such as the ".1" of "0.1".
bool ParseUint(std::string_view text, std::uint32_t& value) {
  if (text.empty()) {
    return false;
  }
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Splits at the first dot, so "10.0.1" gives "10" and "0.1", and the second part is refused. Both
// numbers are parsed before either is stored.
bool ParseOsVersion(std::string_view text, HostProfile& p, std::string& problem) {
  const auto dot = text.find('.');
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  if (dot == std::string_view::npos || !ParseUint(text.substr(0, dot), major) ||
      !ParseUint(text.substr(dot + 1), minor)) {
    problem =
        "\"os_version\" must be \"major.minor\", e.g. \"10.0\", not \"" + std::string(text) + "\"";
    return false;
  }
  p.osMajor = major;
  p.osMinor = minor;
  return true;
}

// `where` is the prefix of the key in the message: "power." for a nested key, "" at the top level.
bool ReadBool(const json& obj, const char* key, const char* where, bool& value,
              std::string& problem) {
  const auto it = obj.find(key);
  if (it == obj.end()) {
    return true;
  }
  if (!it->is_boolean()) {
    problem = std::string("\"") + where + key + "\" must be true or false";
    return false;
  }
  value = it->get<bool>();
  return true;
}

bool ReadString(const json& obj, const char* key, std::string& value, std::string& problem) {
  const auto it = obj.find(key);
  if (it == obj.end()) {
    return true;
  }
  if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
    problem = std::string("\"") + key + "\" must be a non-empty string";
    return false;
  }
  value = it->get<std::string>();
  return true;
}

// A byte value of the power status; `allowed` says which values the key may take.
bool ReadStatusByte(const json& obj, const char* key, bool (*allowed)(std::uint64_t),
                    const char* rule, std::uint8_t& value, std::string& problem) {
  const auto it = obj.find(key);
  if (it == obj.end()) {
    return true;
  }
  // The parser stores -1 as signed and 1.0 as a float, so both fail the unsigned test. The range
  // check comes before the narrowing cast below, so 256 is refused instead of wrapping to 0.
  if (!it->is_number_unsigned() || !allowed(it->get<std::uint64_t>())) {
    problem = std::string("\"power.") + key + "\" must be " + rule;
    return false;
  }
  value = static_cast<std::uint8_t>(it->get<std::uint64_t>());
  return true;
}

bool IsAcLine(std::uint64_t v) {
  return v == 0 || v == 1 || v == 255;
}
bool IsPercent(std::uint64_t v) {
  return v <= 100 || v == 255;
}

bool ReadPower(const json& root, PowerProfile& power, std::string& problem) {
  const auto it = root.find("power");
  if (it == root.end()) {
    return true;
  }
  if (!it->is_object()) {
    problem = "\"power\" must be an object";
    return false;
  }
  return ReadBool(*it, "query_fails", "power.", power.queryFails, problem) &&
         ReadStatusByte(*it, "ac_line", IsAcLine, "0, 1 or 255", power.acLine, problem) &&
         ReadStatusByte(*it, "battery_percent", IsPercent, "0 to 100 or 255", power.batteryPercent,
                        problem);
}

// Keys not named here are ignored. Some fields may already be set when a later key fails, so the
// caller passes a scratch copy.
bool ReadProfile(const json& root, HostProfile& p, std::string& problem) {
  if (!root.is_object()) {
    problem = "the top level must be an object";
    return false;
  }
  if (const auto it = root.find("os_version"); it != root.end()) {
    if (!it->is_string()) {
      problem = "\"os_version\" must be a string such as \"10.0\"";
      return false;
    }
    if (!ParseOsVersion(it->get_ref<const std::string&>(), p, problem)) {
      return false;
    }
  }
  return ReadBool(root, "os_query_fails", "", p.osQueryFails, problem) &&
         ReadBool(root, "windows64", "", p.windows64, problem) &&
         ReadPower(root, p.power, problem) && ReadString(root, "registry", p.registry, problem) &&
         ReadString(root, "windows_dir", p.windowsDir, problem);
}

// "line L, column C" of byte `offset` in `text`, as the station's own files report it.
std::string Place(std::string_view text, size_t offset) {
  size_t line = 1;
  size_t column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

HostEnvironment HostEnvironment::FromProcess() {
  HostEnvironment env;
  if (const char* sim = std::getenv("KVL_SIM"); sim != nullptr && *sim != '\0') {
    env.kvlSim = sim;
  }
  // With an error code, current_path gives an empty path on failure instead of throwing.
  std::error_code ec;
  env.currentDir = std::filesystem::current_path(ec);
  return env;
}

std::optional<std::filesystem::path> FindStationDir(const HostEnvironment& env) {
  // An absolute $KVL_SIM replaces currentDir in this join; a relative one is appended to it.
  const std::filesystem::path dir =
      env.currentDir / (env.kvlSim ? std::filesystem::path(*env.kvlSim) : "sim");
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    return std::nullopt;
  }
  return dir;
}

bool ParseHostProfile(std::string_view text, HostProfile& out, std::string& problem) {
  json root;
  try {
    root = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    // The parser counts bytes from 1 and Place from 0; the test keeps a count of 0 from wrapping
    // around.
    problem = "not valid JSON (" + Place(text, e.byte > 0 ? e.byte - 1 : 0) + ")";
    return false;
  } catch (const json::out_of_range&) {  // a number like 1E400 stops the parser this way
    problem = "not valid JSON (a number out of range)";
    return false;
  }
  // Starting from `out` rather than a fresh profile lets absent keys keep the caller's values.
  HostProfile parsed = out;
  if (!ReadProfile(root, parsed, problem)) {
    return false;
  }
  out = parsed;
  return true;
}

HostLookup LoadHostProfile(const std::filesystem::path& stationDir) {
  HostLookup lookup;
  lookup.source = HostSource::kStation;
  lookup.stationDir = stationDir;
  const std::filesystem::path file = stationDir / "host.json";
  std::error_code ec;
  // When the check itself fails, the code goes on to the read instead of taking the file for
  // missing.
  if (!std::filesystem::exists(file, ec) && !ec) {
    return lookup;  // a station without a host profile runs on the default host
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in.is_open()) {
    text << in.rdbuf();
  }
  std::string problem;
  if (!in.is_open() || in.bad()) {
    problem = "cannot be read";
  } else if (ParseHostProfile(text.str(), lookup.profile, problem)) {
    return lookup;
  }
  lookup.source = HostSource::kError;
  lookup.error = file.string() + ": " + problem;
  return lookup;
}

HostLookup LookUpHost(const HostEnvironment& env) {
  const auto station = FindStationDir(env);
  if (!station) {
    // A default HostLookup has the source kLinux.
    return HostLookup{};
  }
  return LoadHostProfile(*station);
}

}  // namespace platform
