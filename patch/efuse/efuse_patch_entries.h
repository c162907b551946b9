// The entries of the eFuse patch table as const data: what record each entry writes and what
// it costs. Entries with a fixed value carry it here; the others take the data the selection
// stores, or write a stored sequence as it is.
#ifndef PATCH_EFUSE_EFUSE_PATCH_ENTRIES_H
#define PATCH_EFUSE_EFUSE_PATCH_ENTRIES_H

#include <array>
#include <cstdint>
#include <span>

#include "patch/base/efuse_table.h"
#include "patch/efuse/efuse_patch_sequences.h"

enum class PatchWrite : uint8_t {
  kNever,   // index never enabled
  kPla,     // PLA record at `address`
  kUsb,     // USB record at `address`
  kGphy,    // GPHY record, `value` is the 16-bit value
  kUphy30,  // UPHY 3.0 record at register `address`, `value` the 16-bit value
  kRaw,     // a stored sequence, byte for byte
};

// Entries whose record depends on the chip.
enum class PatchVariant : uint8_t {
  kPlain,
  kTypeCAddress,      // USB 0xC424 instead of 0xCC24 when HwSuppTypeCPatch is 1; none when 0
  kSuperSpeedByChip,  // the IcCode 8 sequence on IcCode 8, the other one elsewhere
};

struct PatchEntryDef {
  uint8_t index;
  PatchWrite write;
  uint16_t address;
  uint8_t length;  // bytes of the fixed value; 0: the entry's own data
  std::array<uint8_t, 8> value;
  PatchSequence sequence;  // kRaw
  PatchVariant variant;
};

// Entries the selection enables for a named reason; the others are known by their number only.
inline constexpr uint32_t kEntryEepromTypeStrap = 0;   // the strap record a named EEPROM type needs
inline constexpr uint32_t kEntryNoRemoteWakeup = 12;   // PLA 0xCD00, eight 0xFF
inline constexpr uint32_t kEntryForceSuperSpeed = 13;  // the force-super-speed sequence
inline constexpr uint32_t kEntryCustomerIds = 14;      // the customer's IDs
inline constexpr uint32_t kEntrySelfPowerEnable = 29;  // the self-power-enable sequence
inline constexpr uint32_t kEntrySelfPowerDisable = 31;  // the self-power-disable sequence
inline constexpr uint32_t kEntryCdRom = 45;             // the CD-ROM sequence

// The definition of entry `index` (0..63); indexes never enabled have kNever.
const PatchEntryDef& PatchEntry(uint32_t index);
std::span<const PatchEntryDef> PatchEntryTable();

// 16-bit value of a GPHY or UPHY 3.0 entry.
inline uint16_t PatchEntryWord(const PatchEntryDef& def) {
  return static_cast<uint16_t>(def.value[0] | (def.value[1] << 8));
}

#endif  // PATCH_EFUSE_EFUSE_PATCH_ENTRIES_H
