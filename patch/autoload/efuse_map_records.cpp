/*
 * Decides whether a decoded record may stand in an eFuse map. A record passes if its kind, address
 * and data length match a fixed table, or if its address matches one taken from the chip's own
 * register map in the request context. The fixed tables apply to every chip, while the second path
 * also depends on the support fields of the context. A record matching neither is refused.
 */
#include "patch/autoload/efuse_map_records.h"

#include <algorithm>

namespace {

constexpr uint16_t kPlaAny[] = {0xC000, 0xC001, 0xC002, 0xC003, 0xC004, 0xC005, 0xCD00, 0xD390,
                                0xD3A0, 0xDC26, 0xDD8A, 0xDD90, 0xDD92, 0xE040, 0xE818, 0xE822,
                                0xE83C, 0xE84C, 0xE85B, 0xEA08, 0xEA0C, 0xF800, 0xF810, 0xF820,
                                0xF840, 0xF860, 0xFC26, 0xFC27, 0xFC38};
constexpr uint16_t kUsbOneByte[] = {0xB41E, 0xC04A, 0xC0B8, 0xC424, 0xCC24, 0xCFDE,
                                    0xD420, 0xD823, 0xD827, 0xD841, 0xD842};
constexpr uint16_t kUsbAny[] = {
    0xB460, 0xB464, 0xB466, 0xB46C, 0xB800, 0xC067, 0xC09E, 0xC0B6, 0xC0BC, 0xC0C3, 0xC0C9,
    0xC187, 0xC207, 0xC8FA, 0xCFC0, 0xCFCA, 0xCFCC, 0xCFCD, 0xCFEE, 0xCFEF, 0xCFF4, 0xD26C,
    0xD41A, 0xD802, 0xD81A, 0xF800, 0xF810, 0xF820, 0xF840, 0xF860, 0xFC26, 0xFC27, 0xFC38};
constexpr uint16_t kGphy[] = {0x2010, 0x2080, 0x2092, 0x2094, 0xA400,
                              0xA408, 0xA412, 0xA430, 0xA432, 0xBC06};
constexpr uint16_t kUphy30[] = {0x07, 0x22, 0x30};

// A kind may have several rows, since one row carries one length rule: USB has a one-byte row and
// an any-length row.
constexpr MapAcceptedAddresses kTables[] = {
    {RecordKind::PlaAccess, 0, kPlaAny},    {RecordKind::UsbAccess, 1, kUsbOneByte},
    {RecordKind::UsbAccess, 0, kUsbAny},    {RecordKind::GphyAccess, 0, kGphy},
    {RecordKind::Uphy30Access, 0, kUphy30},
};

constexpr uint16_t kUsbAccessOnlyPla = 0xE424;

bool InTables(const DecodedRecord& record) {
  return std::ranges::any_of(kTables, [&](const MapAcceptedAddresses& table) {
    return table.kind == record.kind && (table.length == 0 || table.length == record.dataLength) &&
           std::ranges::find(table.addresses, record.address) != table.addresses.end();
  });
}

// The addresses that depend on the chip's register map.
bool InRegisterMap(const IoRequest& c, const DecodedRecord& record) {
  const uint32_t a = record.address;
  const uint8_t n = record.dataLength;
  if (record.kind == RecordKind::PlaAccess) {
    return a == kUsbAccessOnlyPla && c.HwSuppUsbAccess != 0;
  }
  if (record.kind != RecordKind::UsbAccess) {
    return false;
  }
  for (size_t i = 0; i < 3; ++i) {
    // A one-byte record may hit either byte of the register, a two-byte record must start at its
    // base. With RegMap[0] at 0xC010, one byte fits 0xC010 or 0xC011, two bytes only 0xC010.
    if ((n == 1 && (a == c.RegMap[i] || a == c.RegMap[i] + 1u)) || (n == 2 && a == c.RegMap[i])) {
      return true;
    }
  }
  if (n == 1 && (a == c.RegMap[6] || a == c.RegMap[7])) {
    return true;
  }
  if (c.HwSuppDescVer != 0) {
    for (uint16_t base : {c.RegMap[4], c.RegMap[3]}) {
      // Two adjacent bytes at the base and two more 32 above it: a base of 0xD000 accepts 0xD000,
      // 0xD001, 0xD020 and 0xD021.
      for (uint32_t offset : {0u, 1u, 32u, 33u}) {
        if (a == base + offset) {
          return true;
        }
      }
    }
  }
  // The end is exclusive, so a serial number length of 0 accepts nothing.
  return c.HwSuppSnVer != 0 && a >= c.RegMap[5] && a < c.RegMap[5] + c.SerialNumberLen;
}

}  // namespace

std::span<const MapAcceptedAddresses> EfuseMapAcceptedTables() {
  return kTables;
}

bool EfuseMapAccepts(const IoRequest& context, const DecodedRecord& record) {
  return InTables(record) || InRegisterMap(context, record);
}
