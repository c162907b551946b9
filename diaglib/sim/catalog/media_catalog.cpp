/*
 * Holds two constant tables, of serial EEPROM parts and of SPI flash parts, and looks parts up by
 * name. Both lookups go through one template that scans its table from the top and compares names
 * without regard to letter case. The pointers and spans handed out refer to the tables themselves,
 * so they stay valid for the whole run and nobody frees them. A name that no row carries gives
 * nullptr, which callers have to check before use.
 */
#include "diaglib/sim/catalog/media_catalog.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kvsim {
namespace {

// clang-format off
constexpr std::array<EepromPart, 7> kEepromParts{{
  {"none",    EepromBus::kNone,      0},
  {"93c46",   EepromBus::kMicrowire, 128},
  {"93c56",   EepromBus::kMicrowire, 256},
  {"93c66",   EepromBus::kMicrowire, 512},
  {"twsi128", EepromBus::kTwoWire,   128},
  {"twsi256", EepromBus::kTwoWire,   256},
  {"twsi512", EepromBus::kTwoWire,   512},
}};

// JEDEC identification as the parts themselves answer 0x9F (the SST part answers memory type
// 0x25 and capacity 0x8E; the ISSI part answers with the continuation code first), the sizes of
// their datasheets, and their departures from the plain command set. The last row is a part no
// device table knows, with an identification no maker uses.
constexpr std::array<FlashPart, 40> kFlashParts{{
  {"S25FL204K",          0x01, 0x40, 0x13, 128},
  {"S25FL208K",          0x01, 0x40, 0x14, 256},
  {"S25FL216K",          0x01, 0x40, 0x15, 512},
  {"XT25F08B",           0x0B, 0x40, 0x14, 256},
  {"XT25F16B",           0x0B, 0x40, 0x15, 512},
  {"EN25QH16/EN25QH16B", 0x1C, 0x70, 0x15, 512},
  {"AT26DF081A",         0x1F, 0x45, 0x01, 256,  kFlashProtectGlobal},
  {"M25P40",             0x20, 0x20, 0x13, 128,  kFlashNoSectorErase | kFlashNoChipErase60},
  {"M25PX80",            0x20, 0x71, 0x14, 256},
  {"M25PX16",            0x20, 0x71, 0x15, 512},
  {"MD25D80",            0x51, 0x40, 0x14, 256},
  {"MD25D16",            0x51, 0x40, 0x15, 512},
  {"BH25D80A",           0x68, 0x40, 0x14, 256},
  {"BH25D16A",           0x68, 0x40, 0x15, 512},
  {"P25Q80H",            0x85, 0x60, 0x14, 256},
  {"P25Q16H",            0x85, 0x60, 0x15, 512},
  {"FMF2504",            0xA1, 0x31, 0x13, 128},
  {"FM25Q08A",           0xA1, 0x40, 0x14, 256},
  {"SST25VF080B",        0xBF, 0x25, 0x8E, 256,  kFlashByteProgram | kFlashProtectBits},
  {"MX25L4006E",         0xC2, 0x20, 0x13, 128},
  {"MX25L8006E",         0xC2, 0x20, 0x14, 256},
  {"MX25L1606E",         0xC2, 0x20, 0x15, 512},
  {"MX25L3205D",         0xC2, 0x20, 0x16, 1024},
  {"MX25L6405D",         0xC2, 0x20, 0x17, 2048},
  {"MX25L12833F",        0xC2, 0x20, 0x18, 4096},
  {"MX25V1635F",         0xC2, 0x23, 0x15, 512},
  {"MX25L3236D",         0xC2, 0x5E, 0x16, 1024},
  {"GD25Q80B",           0xC8, 0x40, 0x14, 256},
  {"GD25Q16B",           0xC8, 0x40, 0x15, 512},
  {"GD25Q32B",           0xC8, 0x40, 0x16, 1024},
  {"BY25Q16A",           0xE0, 0x40, 0x15, 512},
  {"W25X40CV",           0xEF, 0x30, 0x13, 128},
  {"W25X80A",            0xEF, 0x30, 0x14, 256},
  {"W25X16",             0xEF, 0x30, 0x15, 512},
  {"W25Q40BV",           0xEF, 0x40, 0x13, 128},
  {"W25Q80BV",           0xEF, 0x40, 0x14, 256},
  {"W25Q16CV/W25Q16JV",  0xEF, 0x40, 0x15, 512},
  {"W25Q32BV",           0xEF, 0x40, 0x16, 1024},
  {"Pm25LQ032C",         0x7F, 0x9D, 0x46, 1024},
  {"unknown",            0x5A, 0x40, 0x14, 256},
}};
// clang-format on

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // The size test must come first: std::equal is given no end for `b`, so a shorter `b` would be
  // read past its end.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values other than EOF, and a plain char above
           // 0x7F may be negative, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The row type and table length are deduced from the argument, so the tables can differ in both as
// long as the rows have a `name`. That name converts to a string_view and so must not be null.
template <typename Part, size_t N>
const Part* FindByName(const std::array<Part, N>& parts, std::string_view name) {
  auto it = std::find_if(parts.begin(), parts.end(),
                         [name](const Part& part) { return SameIgnoringCase(part.name, name); });
  // `&*it` turns the iterator into a plain pointer to the row inside the table.
  return it == parts.end() ? nullptr : &*it;
}

}  // namespace

std::span<const EepromPart> EepromParts() {
  return kEepromParts;
}
// "none" is a row of its own, with size 0, so it yields a part and not nullptr.
const EepromPart* FindEepromPart(std::string_view name) {
  return FindByName(kEepromParts, name);
}

std::span<const FlashPart> FlashParts() {
  return kFlashParts;
}
// The whole name has to match: "w25q16cv/w25q16jv" finds its row, while "W25Q16CV" alone differs
// in length and gives nullptr.
const FlashPart* FindFlashPart(std::string_view name) {
  return FindByName(kFlashParts, name);
}

}  // namespace kvsim
