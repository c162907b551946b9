// The serial flash parts the tool knows, by the three bytes they answer to the JEDEC
// identification command 0x9F: manufacturer, memory type and capacity.
#ifndef PATCH_FLASH_FLASH_DEVICE_TABLE_H
#define PATCH_FLASH_FLASH_DEVICE_TABLE_H

#include <cstdint>
#include <span>

// Geometry units of every part.
inline constexpr uint32_t kFlashPageBytes = 256;
inline constexpr uint32_t kFlashSectorBytes = 4096;
inline constexpr uint32_t kFlashBlockBytes = 65536;
inline constexpr uint32_t kSectorsPerBlock = kFlashBlockBytes / kFlashSectorBytes;
inline constexpr uint32_t kPagesPerSector = kFlashSectorBytes / kFlashPageBytes;

// The protection a part powers up with, and how it is cleared before an erase or a program.
enum class FlashPowerUpProtection : uint8_t {
  kNone,
  kBlockProtectBits,  // status BP bits set; 0x50 (enable write status), then 0x01 with 0x00
  kAllSectors,        // every sector protected; 0x06, then 0x01 with 0x00 (global unprotect)
};

// How a part programs: 256-byte pages with 0x02, or one byte per 0x02 (longer runs by
// auto-address-increment word programming, 0xAD).
enum class FlashProgramming : uint8_t { kPages, kSingleBytes };

struct FlashDeviceRow {
  uint8_t Manufacturer;   // first identification byte
  const char* MakerName;  // printed as "#%d <name>"
  uint16_t DeviceId;      // memory type * 256 + capacity
  bool AnyCapacity;       // only the memory type must match (the capacity byte varies)
  const char* FlashId;    // printed as "#%d  Flash ID : <name>"
  uint32_t Sectors;       // of 4 KB
  uint32_t Blocks;        // of 64 KB
  bool NoSectorErase;     // the part has no 4 KB sector erase (0x20)
  FlashPowerUpProtection PowerUp = FlashPowerUpProtection::kNone;
  FlashProgramming Programming = FlashProgramming::kPages;
};

// Every row, grouped by manufacturer.
std::span<const FlashDeviceRow> FlashDeviceRows();

// The name line of a manufacturer of the table; null when it has no row.
const char* FlashMakerName(uint8_t manufacturer);

// The row of a part; null when the manufacturer has no row for it.
const FlashDeviceRow* FindFlashDevice(uint8_t manufacturer, uint8_t memoryType, uint8_t capacity);

// The row of the part an identification stored in FlashMfrId and FlashDevId (see ClassifyFlash);
// null for a part no row names.
const FlashDeviceRow* FindIdentifiedFlashDevice(uint16_t manufacturerValue, uint16_t deviceValue);

// Parts that answer with the JEDEC continuation code first: the manufacturer is then named by
// the second byte, and the value T * 256 + M stands for it.
inline constexpr uint16_t kIssiManufacturerValue = 0x9D7F;
inline constexpr uint8_t kIssiPm25lq032cCapacity = 0x46;
inline constexpr FlashDeviceRow kIssiPm25lq032c{0x7F,         "ISSI", 0x9D46, false,
                                                "Pm25LQ032C", 1024,   64,     false};

#endif  // PATCH_FLASH_FLASH_DEVICE_TABLE_H
