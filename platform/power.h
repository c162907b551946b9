#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/host_profile.h"

namespace platform {

inline constexpr std::uint8_t kAcLineOffline = 0;
inline constexpr std::uint8_t kAcLineOnline = 1;
inline constexpr std::uint8_t kStatusUnknown = 255;  // AC line or battery percent not known

// The system power status as Windows reports it.
struct SystemPowerStatus {
  std::uint8_t ACLineStatus = kStatusUnknown;
  std::uint8_t BatteryLifePercent = kStatusUnknown;
};

struct PowerQuery {
  bool ok = false;  // false: the status query failed
  SystemPowerStatus status;
  std::string error;  // why the query failed, when it is known
};

// Linux edition: the station's host profile when a station is in use, else the Linux power-supply
// class. Windows edition: GetSystemPowerStatus, whatever a station says.
PowerQuery QuerySystemPowerStatus(const HostEnvironment& env);

PowerQuery PowerStatusFromProfile(const PowerProfile& profile);

// Reads a power-supply class tree (normally /sys/class/power_supply): a line supply (mains, USB,
// wireless charger) online means AC; a machine without a system battery runs on AC; a system
// battery that discharges, or whose state is unknown, means battery power; a battery that charges
// or is full means AC. Peripheral batteries (scope "Device") do not count.
PowerQuery PowerStatusFromSysfs(const std::filesystem::path& root);

}  // namespace platform
