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

struct FlashDeviceRow {
  uint8_t Manufacturer;   // first identification byte
  const char* MakerName;  // printed as "#%d <name>"
  uint16_t DeviceId;      // memory type * 256 + capacity
  bool AnyCapacity;       // only the memory type must match (the capacity byte varies)
  const char* FlashId;    // printed as "#%d  Flash ID : <name>"
  uint32_t Sectors;       // of 4 KB
  uint32_t Blocks;        // of 64 KB
  bool NoSectorErase;     // the part has no 4 KB sector erase (0x20)
};

// Every row, grouped by manufacturer.
std::span<const FlashDeviceRow> FlashDeviceRows();

// The name line of a manufacturer of the table; null when it has no row.
const char* FlashMakerName(uint8_t manufacturer);

// The row of a part; null when the manufacturer has no row for it.
const FlashDeviceRow* FindFlashDevice(uint8_t manufacturer, uint8_t memoryType, uint8_t capacity);

// Parts that answer with the JEDEC continuation code first: the manufacturer is then named by
// the second byte, and the value T * 256 + M stands for it.
inline constexpr uint16_t kIssiManufacturerValue = 0x9D7F;
inline constexpr uint8_t kIssiPm25lq032cCapacity = 0x46;
inline constexpr FlashDeviceRow kIssiPm25lq032c{0x7F,         "ISSI", 0x9D46, false,
                                                "Pm25LQ032C", 1024,   64,     false};

#endif  // PATCH_FLASH_FLASH_DEVICE_TABLE_H
