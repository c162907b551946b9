// The storage parts an emulated adapter can carry beside its chip: serial EEPROMs and SPI NOR
// flash parts, with the sizes and identification bytes they answer with.
#ifndef KVSIM_CATALOG_MEDIA_CATALOG_H
#define KVSIM_CATALOG_MEDIA_CATALOG_H

#include <cstdint>
#include <span>
#include <string_view>

namespace kvsim {

enum class EepromBus : uint8_t { kNone, kMicrowire, kTwoWire };

struct EepromPart {
  const char* name;  // as a SPEC names it: "none", "93c46", "twsi256", ...
  EepromBus bus;
  uint32_t size;  // bytes
};

// How a flash part departs from the plain SPI NOR command set (bits of FlashPart::quirks).
inline constexpr uint8_t kFlashNoSectorErase = 0x01;  // 0x20 is not a command of the part
inline constexpr uint8_t kFlashByteProgram = 0x02;    // 0x02 programs one byte; 0xAD programs
                                                      // words with address auto-increment
inline constexpr uint8_t kFlashProtectBits = 0x04;    // powers up with its BP bits set; 0x50
                                                      // (or 0x06) then 0x01 clears them
inline constexpr uint8_t kFlashProtectGlobal = 0x08;  // powers up with every sector protected;
                                                      // 0x06 then 0x01 with 0x00 unprotects
inline constexpr uint8_t kFlashNoChipErase60 = 0x10;  // 0x60 is not a command: chip erase is 0xC7

struct FlashPart {
  const char* name;  // the flash ID the device table prints, e.g. "W25Q16CV/W25Q16JV"
  uint8_t manufacturer;
  uint8_t memory_type;
  uint8_t capacity;
  uint32_t sectors;  // 4 KB sectors
  uint8_t quirks = 0;
  uint32_t Size() const { return sectors * 4096u; }
  bool Has(uint8_t quirk) const { return (quirks & quirk) != 0; }
};

std::span<const EepromPart> EepromParts();
const EepromPart* FindEepromPart(std::string_view name);  // letter case ignored

std::span<const FlashPart> FlashParts();
const FlashPart* FindFlashPart(std::string_view name);  // letter case ignored

}  // namespace kvsim

#endif  // KVSIM_CATALOG_MEDIA_CATALOG_H
