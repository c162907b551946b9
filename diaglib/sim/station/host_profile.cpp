#include "diaglib/sim/station/host_profile.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "diaglib/sim/station/text_values.h"

namespace kvsim {
namespace {

using Json = nlohmann::ordered_json;

bool ReadInt(const Json& j, const char* key, int max, int* out, std::string* error) {
  if (!j.contains(key)) {
    return true;
  }
  if (!j[key].is_number_unsigned() || j[key].get<uint64_t>() > static_cast<uint64_t>(max)) {
    *error = std::string(key) + ": expected a number from 0 to " + std::to_string(max);
    return false;
  }
  *out = j[key].get<int>();
  return true;
}

bool ReadBool(const Json& j, const char* key, bool* out, std::string* error) {
  if (!j.contains(key)) {
    return true;
  }
  if (!j[key].is_boolean()) {
    *error = std::string(key) + ": expected true or false";
    return false;
  }
  *out = j[key].get<bool>();
  return true;
}

bool ReadText(const Json& j, const char* key, std::string* out, std::string* error) {
  if (!j.contains(key)) {
    return true;
  }
  if (!j[key].is_string()) {
    *error = std::string(key) + ": expected text";
    return false;
  }
  *out = j[key].get<std::string>();
  return true;
}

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

bool HostProfileFromText(std::string_view text, HostProfile* host, std::string* error) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::parse_error& e) {
    *error = "not valid JSON (" + TextPosition(text, e.byte > 0 ? e.byte - 1 : 0) + ")";
    return false;
  } catch (const Json::out_of_range&) {  // a number like 1E400 stops the parser this way
    *error = "not valid JSON (a number out of range)";
    return false;
  }
  if (!j.is_object()) {
    *error = "not a valid JSON object";
    return false;
  }
  HostProfile h;
  const Json power = j.contains("power") ? j["power"] : Json::object();
  if (!power.is_object()) {
    *error = "power: expected an object";
    return false;
  }
  const bool ok = ReadText(j, "os_version", &h.os_version, error) &&
                  ReadBool(j, "os_query_fails", &h.os_query_fails, error) &&
                  ReadBool(j, "windows64", &h.windows64, error) &&
                  ReadBool(power, "query_fails", &h.power_query_fails, error) &&
                  ReadInt(power, "ac_line", 255, &h.ac_line, error) &&
                  ReadInt(power, "battery_percent", 255, &h.battery_percent, error) &&
                  ReadText(j, "registry", &h.registry, error) &&
                  ReadText(j, "windows_dir", &h.windows_dir, error);
  if (!ok) {
    return false;
  }
  if (!ValidOsVersion(h.os_version)) {
    *error = "os_version: expected major.minor";
    return false;
  }
  *host = h;
  return true;
}

}  // namespace kvsim
