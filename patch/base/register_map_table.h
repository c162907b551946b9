// Where each family keeps the registers that autoload content writes (VID, PID, bcdDevice,
// the two string-descriptor blocks, serial number, remote wake-up, SW feature, version
// information) and the PLA addresses of its two hardware flash command buffers.
#ifndef PATCH_BASE_REGISTER_MAP_TABLE_H
#define PATCH_BASE_REGISTER_MAP_TABLE_H

#include <array>
#include <cstdint>
#include <span>

#include "patch/base/chip_profile_table.h"
#include "patch/base/io_request.h"

inline constexpr size_t kRegMapEntries = 9;

// RegMap entries with a fixed meaning.
enum RegMapEntry : uint8_t {
  REGMAP_VID = 0,
  REGMAP_PID = 1,
  REGMAP_BCD_DEVICE = 2,
  REGMAP_PRODUCT_BLOCK = 3,
  REGMAP_MANUFACTURER_BLOCK = 4,
  REGMAP_SERIAL_NUMBER = 5,
  REGMAP_REMOTE_WAKEUP = 6,
  REGMAP_SW_FEATURE = 7,
  REGMAP_VERSION_INFO = 8,
};

struct RegisterMapRow {
  uint32_t families;  // family bits served; 0: every other chip
  std::array<uint16_t, kRegMapEntries> regMap;
  uint16_t flashCmdBufA;
  uint16_t flashCmdBufB;
};

// One entry that depends on the descriptor formats of the chip.
struct RegisterMapOverride {
  uint32_t families;
  RegMapEntry entry;
  ProfilePredicate when;
  uint16_t address;
};

std::span<const RegisterMapRow> RegisterMapRows();
std::span<const RegisterMapOverride> RegisterMapOverrides();

// The row of the chip in `context` (first row sharing a family bit, else the last row).
const RegisterMapRow& FindRegisterMapRow(const IoRequest& context);

// Sets RegMap, FlashCmdBufA and FlashCmdBufB. Needs the profile's descriptor versions.
void ApplyRegisterMap(IoRequest& context);

#endif  // PATCH_BASE_REGISTER_MAP_TABLE_H
