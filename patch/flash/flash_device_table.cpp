/*
 * Maps the identification bytes of a serial flash part to a constant row with its names, geometry,
 * protection and programming method. Lookups scan the rows in order and return a pointer into
 * static storage, so the result stays valid and must not be freed. FindIdentifiedFlashDevice
 * accepts the stored 16-bit values, handles the continuation-code part itself and passes the rest
 * to FindFlashDevice.
 */
#include "patch/flash/flash_device_table.h"

#include <array>

namespace {

// Short names for the trailing columns of the table; a row that leaves them out gets the defaults
// of FlashDeviceRow, no power-up protection and page programming.
constexpr auto kProtectBits = FlashPowerUpProtection::kBlockProtectBits;
constexpr auto kProtectAll = FlashPowerUpProtection::kAllSectors;
constexpr auto kSingleBytes = FlashProgramming::kSingleBytes;

// The SST25VF080B has two rows: the rule that matches any capacity byte after the memory type
// 0x8E, and the answer the part really gives (memory type 0x25, capacity 0x8E), which that rule
// would take for an unknown device of 512 KB.
constexpr std::array<FlashDeviceRow, 39> kRows{{
    {0x01, "SPANSION", 0x4013, false, "S25FL204K", 128, 8, false},
    {0x01, "SPANSION", 0x4014, false, "S25FL208K", 256, 16, false},
    {0x01, "SPANSION", 0x4015, false, "S25FL216K", 512, 32, false},
    {0x0B, "XTX", 0x4014, false, "XT25F08B", 256, 16, false},
    {0x0B, "XTX", 0x4015, false, "XT25F16B", 512, 32, false},
    {0x1C, "EON", 0x7015, false, "EN25QH16/EN25QH16B", 512, 32, false},
    {0x1F, "ATMEL", 0x4501, false, "AT26DF081A", 256, 16, false, kProtectAll},
    {0x20, "Numonyx(Micron)", 0x2013, false, "M25P40", 128, 8, true},
    {0x20, "Numonyx(Micron)", 0x7114, false, "M25PX80", 256, 16, false},
    {0x20, "Numonyx(Micron)", 0x7115, false, "M25PX16", 512, 32, false},
    {0x51, "GigaDevice", 0x4014, false, "MD25D80", 256, 16, false},
    {0x51, "GigaDevice", 0x4015, false, "MD25D16", 512, 32, false},
    {0x68, "HUAHONG", 0x4014, false, "BH25D80A", 256, 16, false},
    {0x68, "HUAHONG", 0x4015, false, "BH25D16A", 512, 32, false},
    {0x85, "PUYA", 0x6014, false, "P25Q80H", 256, 16, false},
    {0x85, "PUYA", 0x6015, false, "P25Q16H", 512, 32, false},
    {0xA1, "SHANGHAI_FUDAN", 0x3113, false, "FMF2504", 128, 8, false},
    {0xA1, "SHANGHAI_FUDAN", 0x4014, false, "FM25Q08A", 256, 16, false},
    {0xBF, "SST", 0x8E00, true, "SST25VF080B", 256, 16, false, kProtectBits, kSingleBytes},
    {0xBF, "SST", 0x258E, false, "SST25VF080B", 256, 16, false, kProtectBits, kSingleBytes},
    {0xC2, "MXIC", 0x2013, false, "MX25L4006E", 128, 8, false},
    {0xC2, "MXIC", 0x2014, false, "MX25L8006E", 256, 16, false},
    {0xC2, "MXIC", 0x2015, false, "MX25L1606E", 512, 32, false},
    {0xC2, "MXIC", 0x2016, false, "MX25L3205D", 1024, 64, false},
    {0xC2, "MXIC", 0x2017, false, "MX25L6405D", 2048, 128, false},
    {0xC2, "MXIC", 0x2018, false, "MX25L12833F", 4096, 256, false},
    {0xC2, "MXIC", 0x2315, false, "MX25V1635F", 512, 32, false},
    {0xC2, "MXIC", 0x5E16, false, "MX25L3236D", 1024, 64, false},
    {0xC8, "GigaDevice", 0x4014, false, "GD25Q80B", 256, 16, false},
    {0xC8, "GigaDevice", 0x4015, false, "GD25Q16B", 512, 32, false},
    {0xC8, "GigaDevice", 0x4016, false, "GD25Q32B", 1024, 64, false},
    {0xE0, "BOYA", 0x4015, false, "BY25Q16A", 512, 32, false},
    {0xEF, "Winbond", 0x3013, false, "W25X40CV", 128, 8, false},
    {0xEF, "Winbond", 0x3014, false, "W25X80A", 256, 16, false},
    {0xEF, "Winbond", 0x3015, false, "W25X16", 512, 32, false},
    {0xEF, "Winbond", 0x4013, false, "W25Q40BV", 128, 8, false},
    {0xEF, "Winbond", 0x4014, false, "W25Q80BV", 256, 16, false},
    {0xEF, "Winbond", 0x4015, false, "W25Q16CV/W25Q16JV", 512, 32, false},
    {0xEF, "Winbond", 0x4016, false, "W25Q32BV", 1024, 64, false},
}};

// The ISSI part answers with a continuation code and is looked up on its own
// (kIssiPm25lq032c).
constexpr std::span<const FlashDeviceRow> kTableRows{kRows};

// With AnyCapacity only the high byte of DeviceId counts, so 0x8E00 accepts memory type 0x8E with
// any capacity. Otherwise both bytes must agree: 0x40 and 0x14 form 0x4014.
bool Matches(const FlashDeviceRow& row, uint8_t memoryType, uint8_t capacity) {
  if (row.AnyCapacity) {
    return (row.DeviceId >> 8) == memoryType;
  }
  return row.DeviceId == static_cast<uint16_t>(memoryType << 8 | capacity);
}

}  // namespace

// A caller that walks this span does not meet kIssiPm25lq032c, which lies outside the array.
std::span<const FlashDeviceRow> FlashDeviceRows() {
  return kTableRows;
}

// The first row of the manufacturer supplies the name, so its rows must all carry the same
// MakerName.
const char* FlashMakerName(uint8_t manufacturer) {
  for (const FlashDeviceRow& row : kTableRows) {
    if (row.Manufacturer == manufacturer) {
      return row.MakerName;
    }
  }
  return nullptr;
}

// The first match wins, so an AnyCapacity row hides later exact rows of the same manufacturer and
// memory type. For 0xBF, 0x25, 0x8E the 0x8E00 row fails on the memory type and the scan goes on
// to 0x258E.
const FlashDeviceRow* FindFlashDevice(uint8_t manufacturer, uint8_t memoryType, uint8_t capacity) {
  for (const FlashDeviceRow& row : kTableRows) {
    if (row.Manufacturer == manufacturer && Matches(row, memoryType, capacity)) {
      return &row;
    }
  }
  return nullptr;
}

const FlashDeviceRow* FindIdentifiedFlashDevice(uint16_t manufacturerValue, uint16_t deviceValue) {
  // This test has to come before the range check below, because 0x9D7F is itself above 0xFF and
  // would be rejected there.
  if (manufacturerValue == kIssiManufacturerValue) {
    // For this manufacturer the device value is compared with the capacity byte 0x46 alone, not
    // with the row's DeviceId 0x9D46.
    return deviceValue == kIssiPm25lq032cCapacity ? &kIssiPm25lq032c : nullptr;
  }
  // Without this check the cast below would drop the high byte, and a value such as 0x01EF would
  // be looked up as manufacturer 0xEF.
  if (manufacturerValue > 0xFF) {
    return nullptr;
  }
  // The device value is split back into its two bytes: 0x4015 becomes memory type 0x40 and
  // capacity 0x15.
  return FindFlashDevice(static_cast<uint8_t>(manufacturerValue),
                         static_cast<uint8_t>(deviceValue >> 8), static_cast<uint8_t>(deviceValue));
}
