#pragma once

#include <cstdint>

#include "platform/power.h"

namespace tarnwick {

enum class PowerVerdict : std::uint8_t {
  kGoOn = 0,        // on AC power, or enough battery left
  kLowBattery = 1,  // on battery with 15 % or less
  kUnknown = 2,     // the AC line status is neither online nor offline, or cannot be read
};

// More than this battery percentage is enough; 255 (unknown) counts as more.
inline constexpr std::uint8_t kMinBatteryPercent = 15;

PowerVerdict JudgePowerStatus(const platform::PowerQuery& query);

}  // namespace tarnwick
