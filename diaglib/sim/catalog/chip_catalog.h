// The silicon the emulator can be: every product model and IC revision with the values its
// identification registers hold at power-on.
#ifndef KVSIM_CATALOG_CHIP_CATALOG_H
#define KVSIM_CATALOG_CHIP_CATALOG_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kvsim {

// The vendor's own USB vendor ID, as the emulated adapters present it.
inline constexpr uint16_t kVendorUsbId = 0x3A7E;

enum class Family : uint8_t { k3320 = 2, k3330 = 4, k3480 = 8, k3360 = 16 };

// How the packaging version shows in the strap registers.
enum class PackagingRule : uint8_t {
  kNone,         // no packaging register; version 0
  kDc00Bit3As1,  // PLA 0xDC00 bit 3 set: version 1, clear: 4
  kDc00Bit3As5,  // PLA 0xDC00 bit 3 set: version 5, clear: 4
  kDc00Bits765,  // PLA 0xDC00 bit 7: 4, bit 6: 3, bit 5: 2, none of them: 5
  kDc48Field,    // PLA 0xDC48 bits 3-1 hold 2 (version 7) or 3 (version 8)
};

enum class EfuseAccess : uint8_t { kNone, kByte, kDword };

// One silicon revision.
struct IcModel {
  int ic_code;
  Family family;
  uint16_t tcr;                // PLA 0xE612; on the 3480 the high half of USB 0x0040
  uint16_t bcd_device;         // power-on bcdDevice
  uint16_t lot_code_register;  // USB address of the 12-byte lot code, 0 when there is none
  PackagingRule packaging;
  EfuseAccess efuse;
};

// One product model: a revision plus the option straps that tell the models apart.
struct ProductModel {
  int index;  // 1..29
  const char* name;
  Family family;
  uint16_t ic_codes;  // bit n set: the product exists with IC code n
  int default_ic;
  uint16_t option_c2ac;  // USB 0xC2AC (3320 family)
  uint8_t option_c340;   // USB 0xC340 (3320 family)
  uint16_t option_d81a;  // USB 0xD81A (3330 family from IC code 6, 3360 family)
  uint16_t option_d81e;  // USB 0xD81E (3330 family from IC code 10, 3360 family)
  uint16_t packagings;   // bit n set: packaging version n exists
  int default_packaging;
  uint16_t pid;
  bool flash_pins;            // the package brings out the SPI flash interface
  bool eeprom_pins;           // the package brings out the serial EEPROM interface
  const char* default_flash;  // flash part fitted by default, nullptr for none
};

std::span<const ProductModel> Products();
const ProductModel* ProductByIndex(int index);
// By name with blanks removed (letter case ignored) or by number "1".."29".
const ProductModel* FindProduct(std::string_view name_or_number);
std::string CompactName(const ProductModel& product);

const IcModel* FindIc(int ic_code);
bool HasIcCode(const ProductModel& product, int ic_code);
bool HasPackaging(const ProductModel& product, int packaging);

// The strap register bits that show packaging version `packaging` under `rule`.
std::optional<uint16_t> PackagingBits(PackagingRule rule, int packaging);

// Friendly name the driver gives an adapter of this family.
const char* FamilyDescription(Family family);

}  // namespace kvsim

#endif  // KVSIM_CATALOG_CHIP_CATALOG_H
