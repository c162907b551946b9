// Programming ("PG") mode: a quiet chip for programming its EEPROM, eFuse or flash (no
// traffic, no power saving, the PHY powered down, no USB link power management), and the way
// back, which lets the chip reload its new content.
#ifndef PATCH_HOST_PG_MODE_H
#define PATCH_HOST_PG_MODE_H

#include <cstdint>

#include "patch/base/io_request.h"

// The link is watched this many times at most, this far apart, for the powered-down PHY to
// drop it.
inline constexpr uint32_t kLinkPolls = 20;
inline constexpr uint32_t kLinkPollMs = 100;

// Always 0: register failures only set DeviceLost. A link that stays up gets the advice to
// unplug the cable, and the programming goes on.
uint32_t EnterPGMode(IoRequest* context, Adapter* adapter);

// Clears the breakpoints, autoloads when the flow asks for it, powers the PHY, restores power
// saving and ends with AutoloadResetAdapter (which closes the adapter). Returns the result of
// the autoload: 0 or 160.
uint32_t LeavePGMode(IoRequest* context, Adapter* adapter);

#endif  // PATCH_HOST_PG_MODE_H
