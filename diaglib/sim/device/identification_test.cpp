// Every product model, revision and packaging of the catalog identifies as itself when the
// identification registers are read the way the tool reads them. The tool's side (the TCR
// table, the product rules, the packaging rules) is written out here independently.
#include <gtest/gtest.h>

#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::OpenDevice;
using testing::ReadLe;
using testing::ReadRaw;
using testing::TestStation;

// Stays all zero with an empty lot when the registers match nothing, so ic 0 or product 0 means
// not identified. A known chip without a lot code holds "N/A" instead.
struct Identity {
  int family = 0;
  int ic = 0;
  int product = 0;
  int packaging = 0;
  uint16_t bcd = 0;
  std::string lot;
};

// A row matches when the TCR gives family_bits under mask 0x7000 and version under 0x7CF0. No two
// rows share a version, so at most one can match.
struct TcrRow {
  uint16_t family_bits;
  uint16_t version;
  int family;
  int ic;
};

// The TCR decision: TCR AND 0x7000, TCR AND 0x7CF0.
constexpr TcrRow kTcrTable[] = {
    {0x4000, 0x4C00, 2, 3},   {0x4000, 0x4C10, 2, 4},   {0x4000, 0x4800, 2, 5},
    {0x5000, 0x5C00, 4, 6},   {0x5000, 0x5C10, 4, 7},   {0x5000, 0x5C20, 4, 8},
    {0x5000, 0x5C30, 4, 9},   {0x6000, 0x6000, 4, 10},  {0x6000, 0x6010, 4, 11},
    {0x7000, 0x7020, 16, 13}, {0x7000, 0x7030, 16, 14},
};

// The order of the checks matters: ic 5 decides alone, then 0x3000 in 0xC2AC wins over the two
// strap bytes. After that bit 3 of x picks the pair and y the member, so x = 0x08 with y = 1 gives
// product 3, and y above 1 gives 0, no product.
int Family2Product(KvlDeviceEntry& d, int ic) {
  const uint32_t x = ReadLe(d, KVL_SPACE_PLA, 0xDC00, 1);
  const uint32_t y = ReadLe(d, KVL_SPACE_USB, 0xC340, 1);
  const uint32_t e = ReadLe(d, KVL_SPACE_USB, 0xC2AC, 2) & 0xFEF0;
  if (ic == 5) {
    return 5;
  }
  if (e == 0x3000) {
    return 6;
  }
  if (y > 1) {
    return 0;
  }
  return (x & 0x08) ? (y == 0 ? 1 : 3) : (y == 0 ? 2 : 4);
}

// Here c is the ic code from the TCR table. The mask 0xFEF0 drops bits 0-3 and bit 8, so a raw
// 0x0113 still counts as 0x10. For c below 10, f is neither read nor used.
int Family4Product(KvlDeviceEntry& d, int c) {
  uint32_t e = 0;
  uint32_t f = 0;
  if (c >= 6) {
    e = ReadLe(d, KVL_SPACE_USB, 0xD81A, 2) & 0xFEF0;
  }
  if (c >= 10) {
    f = ReadLe(d, KVL_SPACE_USB, 0xD81E, 2) & 0xFF00;
  }
  switch (c) {
    case 6:
    case 7:
      return 7;
    case 8:
      return e == 0x10 ? 9 : e == 0x200 ? 10 : e == 0x1000 ? 11 : 8;
    case 9:
      return e == 0x10 ? 14 : e == 0x200 ? 13 : e == 0x1000 ? 15 : 12;
    case 10:
      return 16;
    case 11:
      // With any of bits 12-14 set, only exactly 0x1000 can give 22 or 23, and f then chooses
      // between them; every other combination is 24.
      if (e & 0x7000) {
        return e != 0x1000 ? 24 : f == 0 ? 22 : f == 0x200 ? 23 : 24;
      }
      if (e == 0x10) {
        return f != 0 ? 17 : 18;
      }
      if (e != 0) {
        return e == 0x200 && f == 0 ? 25 : 17;
      }
      return f == 0x100 ? 19 : f == 0x200 ? 20 : f == 0x400 ? 21 : 17;
  }
  return 0;
}

// The letters are swapped against Family4Product: f comes from 0xD81A and e from 0xD81E, and e is
// compared unmasked. Product 27 is the fallback for every combination no rule claims.
int Family16Product(KvlDeviceEntry& d, int ic) {
  const uint32_t f = ReadLe(d, KVL_SPACE_USB, 0xD81A, 2) & 0xFEF0;
  const uint32_t e = ReadLe(d, KVL_SPACE_USB, 0xD81E, 2);
  if (ic != 13 && ic != 14) {
    return 27;
  }
  if (f != 0) {
    return f == 0x1000 && e < 0x100 ? 29 : 27;
  }
  return e >= 0x8000 && e <= 0x80FF ? 28 : 27;
}

// Bit 3 of 0xDC00 decides for ic 3 to 9, where a set bit means 1 up to ic 5 and 5 from ic 6. For
// ic 10 and 11 the highest set bit of 7, 6 and 5 wins, so 0xC0 gives 4, not 3.
int Packaging(KvlDeviceEntry& d, int ic) {
  if (ic >= 3 && ic <= 9) {
    const uint32_t r = ReadLe(d, KVL_SPACE_PLA, 0xDC00, 2);
    return (r & 0x08) ? (ic <= 5 ? 1 : 5) : 4;
  }
  if (ic == 10 || ic == 11) {
    const uint32_t r = ReadLe(d, KVL_SPACE_PLA, 0xDC00, 2);
    return (r & 0x80) ? 4 : (r & 0x40) ? 3 : (r & 0x20) ? 2 : 5;
  }
  if (ic == 13 || ic == 14) {
    // The field is bits 3-1: a low byte of 0x06 gives 3, hence packaging 8.
    const uint32_t s = (ReadLe(d, KVL_SPACE_PLA, 0xDC48, 2) >> 1) & 7;
    return s == 2 ? 7 : s == 3 ? 8 : 0;
  }
  return 0;
}

// The six characters sit in every second byte. The read starts at the 4-byte boundary below the
// register and skips the extra bytes: for 0xC026 it reads 14 bytes from 0xC024 and takes offsets
// 2, 4, up to 12.
std::string LotCode(KvlDeviceEntry& d, int ic) {
  const uint16_t reg = ic == 8 || ic == 9 ? 0xC026 : ic == 10 || ic == 11 ? 0xC02C : 0xC048;
  if (ic < 8 || ic == 12) {
    return "N/A";
  }
  std::vector<uint8_t> bytes = ReadRaw(d, KVL_SPACE_USB, reg & 0xFFFC, (reg & 3) + 12);
  std::string lot;
  for (size_t i = 0; i < 12; i += 2) {
    // at() throws on a short read, so the test fails instead of reading past the end.
    lot += static_cast<char>(bytes.at((reg & 3) + i));
  }
  return lot;
}

// bcdDevice comes first because it decides where the TCR is read: 0x0100 and 0x0200 go to USB
// 0x0040, everything else to PLA 0xE612. The ic found there then selects the product, packaging
// and lot rules.
Identity Identify(KvlDeviceEntry& d) {
  Identity id;
  uint32_t bcd = 0;
  EXPECT_NE(API_ReadbcdDevice(&d, &bcd), 0u);
  if (bcd == 0x0100 || bcd == 0x0200) {
    std::vector<uint8_t> raw = ReadRaw(d, KVL_SPACE_USB, 0x0040, 4);
    const uint32_t v = raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<uint32_t>(raw[3]) << 24;
    // The TCR is the upper half of the little-endian word. Bytes 00 00 10 50 give 0x5010, which
    // passes as 0x5000 under 0x7C80 with version 0x10.
    const uint32_t tcr = (v >> 16) & 0x7C80;
    const uint32_t version = (v >> 16) & 0xF0;
    if (tcr == 0x5000 && (version == 0x00 || version == 0x10 || version == 0x20)) {
      return {8, 12, 26, 0, static_cast<uint16_t>(bcd), "N/A"};
    }
    return id;
  }
  const uint32_t tcr = ReadLe(d, KVL_SPACE_PLA, 0xE612, 2);
  for (const TcrRow& row : kTcrTable) {
    if ((tcr & 0x7000) == row.family_bits && (tcr & 0x7CF0) == row.version) {
      id.family = row.family;
      id.ic = row.ic;
    }
  }
  // Without a known ic the product rules would not apply, so nothing more is read.
  if (id.ic == 0) {
    return id;
  }
  id.bcd = static_cast<uint16_t>(ReadLe(d, KVL_SPACE_USB, id.family == 16 ? 0xC00C : 0xC054, 2));
  id.product = id.family == 2   ? Family2Product(d, id.ic)
               : id.family == 4 ? Family4Product(d, id.ic)
                                : Family16Product(d, id.ic);
  id.packaging = Packaging(d, id.ic);
  id.lot = LotCode(d, id.ic);
  return id;
}

int FamilyNumber(Family family) {
  return static_cast<int>(family);
}

// Every product with every revision and packaging it exists in.
TEST(Identification, EveryProductRevisionAndPackagingIdentifiesAsItself) {
  // Tries all 16 by 16 codes and lets the catalog filter them, so a product added there is covered
  // without a change here.
  for (const ProductModel& product : Products()) {
    for (int ic = 0; ic < 16; ++ic) {
      for (int pkg = 0; pkg < 16; ++pkg) {
        if (!HasIcCode(product, ic) || !HasPackaging(product, pkg)) {
          continue;
        }
        const std::string spec = "chip=" + std::to_string(product.index) +
                                 ",ic=" + std::to_string(ic) + ",pkg=" + std::to_string(pkg);
        SCOPED_TRACE(spec);
        TestStation st({spec});
        KvlDeviceEntry d = OpenDevice(0);
        const Identity id = Identify(d);
        EXPECT_EQ(id.family, FamilyNumber(product.family));
        EXPECT_EQ(id.ic, ic);
        EXPECT_EQ(id.product, product.index) << CompactName(product);
        EXPECT_EQ(id.packaging, pkg);
        EXPECT_EQ(id.bcd, st.adapter(0).desc().bcd_device);
        if (id.lot != "N/A") {
          EXPECT_EQ(id.lot, st.adapter(0).desc().lot_code);
        }
      }
    }
  }
}

TEST(Identification, LotCodeReadsOnlyOnRevisionsThatHaveOne) {
  struct Case {
    const char* spec;
    const char* lot;
  };
  // "N/A" also proves that the chip was identified, since an unidentified one leaves the lot
  // empty.
  const Case cases[] = {{"chip=KVL3330AM,lot=Q7R2X9", "Q7R2X9"},
                        {"chip=KVL3330BvA,lot=ABCDEF", "ABCDEF"},
                        {"chip=KVL3360AG,lot=000042", "000042"},
                        {"chip=KVL3330vA", "N/A"},
                        {"chip=KVL3480EPU", "N/A"}};
  for (const Case& c : cases) {
    TestStation st({c.spec});
    KvlDeviceEntry d = OpenDevice(0);
    EXPECT_EQ(Identify(d).lot, c.lot) << c.spec;
  }
}

TEST(Identification, BcdDeviceOfTheSpecReachesApiAndRegister) {
  TestStation st({"chip=KVL3330vBseries,bcd=3005", "chip=KVL3360,bcd=3001",
                  "chip=KVL3480EPU,bcd=0200", "chip=KVL3330vA,bcd=0100"});
  KvlDeviceEntry gigabit = OpenDevice(0);
  EXPECT_EQ(Identify(gigabit).bcd, 0x3005);
  KvlDeviceEntry two_five = OpenDevice(1);
  EXPECT_EQ(Identify(two_five).bcd, 0x3001);
  KvlDeviceEntry dash = OpenDevice(2);
  EXPECT_EQ(Identify(dash).product, 26);
  // A gigabit chip whose bcdDevice says 3480 family answers the 3480 TCR request with its USB
  // registers, which hold no 3480 TCR: it is not identified.
  KvlDeviceEntry odd = OpenDevice(3);
  EXPECT_EQ(Identify(odd).product, 0);
}

// The strap registers are silicon: writes do not change what identification reads, except the
// interface-select bits of the 3360's 0xDC48.
TEST(Identification, StrapsIgnoreWritesButInterfaceSelectTakesThem) {
  // Product 21 needs the TCR row of ic 11 and 0x400 in 0xD81E. Had the zeros been stored, no TCR
  // row would match and the product would be 0.
  TestStation st({"chip=KVL3330BND", "chip=KVL3360,pkg=8"});
  KvlDeviceEntry d = OpenDevice(0);
  ASSERT_TRUE(testing::WriteLe(d, KVL_SPACE_PLA, 0xE612, 2, 0x0000));
  ASSERT_TRUE(testing::WriteLe(d, KVL_SPACE_USB, 0xD81E, 2, 0x0000));
  EXPECT_EQ(Identify(d).product, 21);
  KvlDeviceEntry d2 = OpenDevice(1);
  const uint32_t before = ReadLe(d2, KVL_SPACE_PLA, 0xDC48, 2);
  // 0xFE3F clears bits 8-6 and 0x100 then sets bit 8, so only the interface-select field changes.
  ASSERT_TRUE(testing::WriteLe(d2, KVL_SPACE_PLA, 0xDC48, 2, (before & 0xFE3F) | 0x100));
  EXPECT_EQ(ReadLe(d2, KVL_SPACE_PLA, 0xDC48, 2), (before & 0xFE3F) | 0x100);
  // The zero also covers bits 3-1, which must keep their 3 for packaging 8 to be read again.
  ASSERT_TRUE(testing::WriteLe(d2, KVL_SPACE_PLA, 0xDC48, 2, 0));
  EXPECT_EQ(Identify(d2).packaging, 8);
}

TEST(Identification, EepromStrapsFollowTheFittedPart) {
  struct Case {
    const char* spec;
    uint32_t dc00_low_bits;  // bits 1-0 of PLA 0xDC00
    uint32_t dc26_bit0;      // 3360 only
  };
  // A 93c46 reads the same as no EEPROM. The larger 93c66 shows in 0xDC00 on the KVL3330vA but in
  // 0xDC26 on the 3360.
  const Case cases[] = {
      {"chip=KVL3330vA,eeprom=none", 0x0, 0},    {"chip=KVL3330vA,eeprom=93c46", 0x0, 0},
      {"chip=KVL3330vA,eeprom=93c56", 0x2, 0},   {"chip=KVL3330vA,eeprom=93c66", 0x2, 0},
      {"chip=KVL3330vA,eeprom=twsi512", 0x1, 0}, {"chip=KVL3360,eeprom=93c66", 0x0, 1},
      {"chip=KVL3360,eeprom=93c46", 0x0, 0},     {"chip=KVL3360,eeprom=twsi128", 0x1, 0},
  };
  for (const Case& c : cases) {
    TestStation st({c.spec});
    KvlDeviceEntry d = OpenDevice(0);
    EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xDC00, 1) & 0x3, c.dc00_low_bits) << c.spec;
    // The other rows' dc26_bit0 is only a filler and is not checked.
    if (std::string(c.spec).find("3360") != std::string::npos) {
      EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xDC26, 1) & 1, c.dc26_bit0) << c.spec;
    }
  }
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
