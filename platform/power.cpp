/*
 * Works out a Windows-style power status from a station's profile or from a Linux power-supply
 * tree. For the tree, each entry is first read into a Supply, and the line state and the
 * percentage are then derived separately from the full list. A failure on the way gives up the
 * whole query, so no status is built from part of the entries.
 */
#include "platform/power.h"

#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Attributes that could not be read stay empty, which the checks below treat as no scope and an
// unknown state.
struct Supply {
  std::string type;
  std::string scope;
  std::string status;
  bool online = false;
  int capacity = -1;  // -1 when not reported
};

// First line of a sysfs attribute, without its line end; false when it cannot be read.
bool ReadAttribute(const fs::path& file, std::string& value) {
  std::ifstream in(file);
  if (!in.is_open()) {
    return false;
  }
  std::getline(in, value);
  if (!value.empty() && value.back() == '\r') {
    value.pop_back();
  }
  // An empty file sets the end and fail bits but not the bad bit, so it counts as read, with an
  // empty value.
  return !in.bad();
}

int ReadCapacity(const fs::path& dir) {
  std::string text;
  if (!ReadAttribute(dir / "capacity", text) || text.empty()) {
    return -1;
  }
  int value = 0;
  for (const char c : text) {
    // The check against 100 comes before the next digit is added, so value stays at 1009 or less
    // and cannot overflow: "9999" stops at 999, while "1000" passes the loop and is refused by the
    // final test.
    if (c < '0' || c > '9' || value > 100) {
      return -1;
    }
    value = value * 10 + (c - '0');
  }
  return value <= 100 ? value : -1;
}

// The prefix also takes longer USB type names, such as USB_C.
bool IsLineSupply(std::string_view type) {
  return type == "Mains" || type.starts_with("USB") || type == "Wireless" || type == "BrickID";
}

// A battery that states no scope counts as a system battery.
bool IsSystemBattery(const Supply& s) {
  return s.type == "Battery" && s.scope != "Device";
}

// A battery only proves mains power when it says it charges or is full.
bool BatteryOnMains(const Supply& s) {
  return s.status == "Charging" || s.status == "Full" || s.status == "Not charging";
}

bool ReadSupplies(const fs::path& root, std::vector<Supply>& supplies, std::string& error) {
  std::error_code ec;
  // Only a clean "not there" returns here; if the check itself fails, the iterator below reports
  // the error.
  if (!fs::exists(root, ec) && !ec) {
    return true;  // no power-supply class at all: nothing listed
  }
  fs::directory_iterator it(root, ec);
  if (ec) {
    error = root.string() + ": " + ec.message();
    return false;
  }
  // A failing increment turns the iterator into the end iterator, so the loop just stops and ec
  // has to be checked after it.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path dir = it->path();
    Supply s;
    if (!ReadAttribute(dir / "type", s.type)) {
      error = (dir / "type").string() + ": cannot be read";
      return false;
    }
    // Results are ignored here because these attributes are optional, unlike the type.
    ReadAttribute(dir / "scope", s.scope);
    ReadAttribute(dir / "status", s.status);
    std::string online;
    s.online = ReadAttribute(dir / "online", online) && online == "1";
    s.capacity = ReadCapacity(dir);
    supplies.push_back(s);
  }
  if (ec) {
    error = root.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// Windows reports one percentage for all system batteries together.
std::uint8_t CombinedPercent(const std::vector<Supply>& supplies) {
  int sum = 0;
  int count = 0;
  for (const Supply& s : supplies) {
    if (IsSystemBattery(s) && s.capacity >= 0) {
      sum += s.capacity;
      ++count;
    }
  }
  // A plain average with the fraction dropped, whatever the batteries' sizes: 33 and 34 give 33.
  // Each capacity is 0 to 100, so the result cannot collide with the 255 for unknown.
  return count == 0 ? kStatusUnknown : static_cast<std::uint8_t>(sum / count);
}

// An online line supply decides at once, wherever it is listed. Otherwise a single battery not on
// mains is enough for offline.
std::uint8_t AcLineOf(const std::vector<Supply>& supplies) {
  bool anyBattery = false;
  bool allBatteriesOnMains = true;
  for (const Supply& s : supplies) {
    if (IsLineSupply(s.type) && s.online) {
      return kAcLineOnline;
    }
    if (IsSystemBattery(s)) {
      anyBattery = true;
      allBatteriesOnMains = allBatteriesOnMains && BatteryOnMains(s);
    }
  }
  // A running machine without a system battery is fed by the mains.
  return !anyBattery || allBatteriesOnMains ? kAcLineOnline : kAcLineOffline;
}

}  // namespace

PowerQuery PowerStatusFromProfile(const PowerProfile& profile) {
  PowerQuery q;
  if (profile.queryFails) {
    q.error = "the station's host profile says the power status query fails";
    return q;
  }
  q.ok = true;
  q.status.ACLineStatus = profile.acLine;
  q.status.BatteryLifePercent = profile.batteryPercent;
  return q;
}

PowerQuery PowerStatusFromSysfs(const fs::path& root) {
  PowerQuery q;
  std::vector<Supply> supplies;
  // The error is already in q, and the status keeps its unknown defaults.
  if (!ReadSupplies(root, supplies, q.error)) {
    return q;
  }
  q.ok = true;
  q.status.ACLineStatus = AcLineOf(supplies);
  q.status.BatteryLifePercent = CombinedPercent(supplies);
  return q;
}

}  // namespace platform
