// The chip patches the EEPROM flow can add besides the CFG items: fixed record sequences
// (forced super speed, self-power switching, the 3320BPU's HID interface) and single USB
// records. Const data, one row per entry, in the order they are written.
#ifndef PATCH_EEPROM_EEPROM_PATCH_TABLE_H
#define PATCH_EEPROM_EEPROM_PATCH_TABLE_H

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr size_t kEepromPatchCount = 8;

// Entries by index.
inline constexpr size_t kPatchForceSuperSpeed = 0;
inline constexpr size_t kPatchSelfPowerOn = 1;
inline constexpr size_t kPatchSelfPowerOff = 2;
inline constexpr size_t kPatchUsbCfcc = 3;
inline constexpr size_t kPatchHid = 7;

struct EepromPatch {
  const char* traceName;           // traced when the entry is written; null for none
  std::span<const uint8_t> bytes;  // records in the autoload format
  bool sequence;  // appended whole at the end of content; else one USB record (its writer)
};

std::span<const EepromPatch> EepromPatches();

// Entry `entry` as a chip of `icCode` takes it: forced super speed is 69 bytes on IC code 8
// and 74 bytes elsewhere.
const EepromPatch& EepromPatchOf(size_t entry, int32_t icCode);

// The compatibility patch of /compat, a record sequence appended whole; its first record is
// the USB 0xF800 record that tells whether the content holds it already.
inline constexpr size_t kCompatPatchBytes = 179;
std::span<const uint8_t> EepromCompatPatch();

#endif  // PATCH_EEPROM_EEPROM_PATCH_TABLE_H
