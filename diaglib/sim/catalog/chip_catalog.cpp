/*
 * Holds two constant tables, one of chip revisions and one of products, and the lookups over them.
 * A product names the revisions and packagings it may have as 16-bit masks, along with one
 * preferred value of each. A caller usually finds a product by number or name, checks a revision
 * or packaging against its masks, fetches the revision's row by its code, and turns the packaging
 * into register bits by the rule in that row. The tables do not change and live as long as the
 * program, so returned pointers and spans stay valid and need no release. A miss comes back as a
 * null pointer, false or an empty optional.
 */
#include "diaglib/sim/catalog/chip_catalog.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace kvsim {
namespace {

// Valid for n from 0 to 15. The result is cut to 16 bits, so Bit(16) would be 0 and match nothing,
// and a negative n or one of 32 and above is undefined; code taking n from a caller checks it
// first.
constexpr uint16_t Bit(int n) {
  return static_cast<uint16_t>(1u << n);
}
constexpr uint16_t kIc3Or4 = Bit(3) | Bit(4);
constexpr uint16_t kIc6Or7 = Bit(6) | Bit(7);
constexpr uint16_t kIc13Or14 = Bit(13) | Bit(14);
// Used by the one product row without EEPROM; the other rows give no default flash.
constexpr const char* kDefaultDashFlash = "W25Q16CV/W25Q16JV";

using F = Family;

// clang-format off
constexpr std::array<IcModel, 12> kIcModels{{
  // ic family    tcr     bcd     lot     packaging                      eFuse
  {3,  F::k3320, 0x4C00, 0x2000, 0,      PackagingRule::kDc00Bit3As1, EfuseAccess::kByte},
  {4,  F::k3320, 0x4C10, 0x2000, 0,      PackagingRule::kDc00Bit3As1, EfuseAccess::kByte},
  {5,  F::k3320, 0x4800, 0x2000, 0,      PackagingRule::kDc00Bit3As1, EfuseAccess::kByte},
  {6,  F::k3330, 0x5C00, 0x3000, 0,      PackagingRule::kDc00Bit3As5, EfuseAccess::kByte},
  {7,  F::k3330, 0x5C10, 0x3000, 0,      PackagingRule::kDc00Bit3As5, EfuseAccess::kByte},
  {8,  F::k3330, 0x5C20, 0x3000, 0xC026, PackagingRule::kDc00Bit3As5, EfuseAccess::kByte},
  {9,  F::k3330, 0x5C30, 0x3000, 0xC026, PackagingRule::kDc00Bit3As5, EfuseAccess::kByte},
  {10, F::k3330, 0x6000, 0x3100, 0xC02C, PackagingRule::kDc00Bits765, EfuseAccess::kByte},
  {11, F::k3330, 0x6010, 0x3100, 0xC02C, PackagingRule::kDc00Bits765, EfuseAccess::kByte},
  {12, F::k3480, 0x5010, 0x0100, 0,      PackagingRule::kNone,        EfuseAccess::kNone},
  {13, F::k3360, 0x7020, 0x3000, 0xC048, PackagingRule::kDc48Field,   EfuseAccess::kDword},
  {14, F::k3360, 0x7030, 0x3000, 0xC048, PackagingRule::kDc48Field,   EfuseAccess::kDword},
}};

constexpr uint16_t kPkg1 = Bit(1), kPkg4 = Bit(4), kPkg1Or4 = Bit(1) | Bit(4);
constexpr uint16_t kPkg4Or5 = Bit(4) | Bit(5), kPkg2To5 = Bit(2) | Bit(3) | Bit(4) | Bit(5);
// Packaging 0 is a real value with its own bit, so this mask is 0x0001; a mask of 0 would allow no
// packaging.
constexpr uint16_t kPkg7Or8 = Bit(7) | Bit(8), kPkg0 = Bit(0);

// Row order matters: ProductByIndex takes row n from slot n - 1, so the first column must count up
// from 1 without gaps. The array size must match the rows, as a missing row would be filled with a
// null name that CompactName cannot take. The preferred revision and packaging of a row must also
// be in its masks. Rows with the same revisions differ in the register columns or the packaging: 1
// and 3 differ in c340 only, 12 and 13 in d81a.
constexpr std::array<ProductModel, 29> kProducts{{
  // #  name                family   ICs       ic  c2ac    c340 d81a    d81e    packaging  pkg pid     flash  eeprom default flash
  {1,  "KVL3320B",          F::k3320, kIc3Or4, 4,  0,      0,   0,      0,      kPkg1,     1,  0x3320, true,  true,  nullptr},
  {2,  "KVL3320BN",         F::k3320, kIc3Or4, 4,  0,      0,   0,      0,      kPkg4,     4,  0x3320, true,  true,  nullptr},
  {3,  "KVL3320BM",         F::k3320, kIc3Or4, 4,  0,      1,   0,      0,      kPkg1,     1,  0x3320, true,  true,  nullptr},
  {4,  "KVL3320BNM",        F::k3320, kIc3Or4, 4,  0,      1,   0,      0,      kPkg4,     4,  0x3320, true,  true,  nullptr},
  {5,  "KVL3310B",          F::k3320, Bit(5),  5,  0,      0,   0,      0,      kPkg1Or4,  4,  0x3050, true,  true,  nullptr},
  {6,  "KVL3320BPU",        F::k3320, kIc3Or4, 4,  0x3000, 0,   0,      0,      kPkg1Or4,  1,  0x3320, false, true,  nullptr},
  {7,  "KVL3330vA",         F::k3330, kIc6Or7, 7,  0,      0,   0,      0,      kPkg4Or5,  4,  0x3330, true,  true,  nullptr},
  {8,  "KVL3330vB series",  F::k3330, Bit(8),  8,  0,      0,   0,      0,      kPkg4Or5,  4,  0x3330, true,  true,  nullptr},
  {9,  "KVL3330AM",         F::k3330, Bit(8),  8,  0,      0,   0x0010, 0,      kPkg4Or5,  4,  0x3330, true,  true,  nullptr},
  {10, "KVL3340vA",         F::k3330, Bit(8),  8,  0,      0,   0x0200, 0,      kPkg4Or5,  4,  0x3330, true,  true,  nullptr},
  {11, "KVL3330AD",         F::k3330, Bit(8),  8,  0,      0,   0x1000, 0,      kPkg4Or5,  4,  0x3330, true,  true,  nullptr},
  {12, "KVL3330vC",         F::k3330, Bit(9),  9,  0,      0,   0,      0,      kPkg4Or5,  4,  0x3330, true,  true,  nullptr},
  {13, "KVL3340vB",         F::k3330, Bit(9),  9,  0,      0,   0x0200, 0,      kPkg4Or5,  4,  0x3330, true,  true,  nullptr},
  {14, "KVL3330AMvB",       F::k3330, Bit(9),  9,  0,      0,   0x0010, 0,      kPkg4Or5,  4,  0x3330, true,  true,  nullptr},
  {15, "KVL3330ADvB",       F::k3330, Bit(9),  9,  0,      0,   0x1000, 0,      kPkg4Or5,  4,  0x3330, true,  true,  nullptr},
  {16, "KVL3330BvA",        F::k3330, Bit(10), 10, 0,      0,   0,      0,      kPkg2To5,  5,  0x3330, true,  true,  nullptr},
  {17, "KVL3330BvB",        F::k3330, Bit(11), 11, 0,      0,   0,      0,      kPkg2To5,  5,  0x3330, true,  true,  nullptr},
  {18, "KVL3330BM",         F::k3330, Bit(11), 11, 0,      0,   0x0010, 0,      kPkg2To5,  5,  0x3330, true,  true,  nullptr},
  {19, "KVL3330BDvA",       F::k3330, Bit(11), 11, 0,      0,   0,      0x0100, kPkg2To5,  5,  0x3330, true,  true,  nullptr},
  {20, "KVL3330BHvA",       F::k3330, Bit(11), 11, 0,      0,   0,      0x0200, kPkg2To5,  5,  0x3330, true,  true,  nullptr},
  {21, "KVL3330BND",        F::k3330, Bit(11), 11, 0,      0,   0,      0x0400, kPkg2To5,  5,  0x3330, true,  true,  nullptr},
  {22, "KVL3380vA",         F::k3330, Bit(11), 11, 0,      0,   0x1000, 0,      kPkg2To5,  5,  0x3330, true,  true,  nullptr},
  {23, "KVL3380AHvA",       F::k3330, Bit(11), 11, 0,      0,   0x1000, 0x0200, kPkg2To5,  5,  0x3330, true,  true,  nullptr},
  {24, "KVL3380vA series",  F::k3330, Bit(11), 11, 0,      0,   0x2000, 0,      kPkg2To5,  5,  0x3330, true,  true,  nullptr},
  {25, "KVL3340BvB",        F::k3330, Bit(11), 11, 0,      0,   0x0200, 0,      kPkg2To5,  5,  0x3330, true,  true,  nullptr},
  {26, "KVL3480EPU",        F::k3480, Bit(12), 12, 0,      0,   0,      0,      kPkg0,     0,  0x3480, true,  false, kDefaultDashFlash},
  {27, "KVL3360",           F::k3360, kIc13Or14, 14, 0,    0,   0,      0,      kPkg7Or8,  7,  0x3360, true,  true,  nullptr},
  {28, "J2500U",            F::k3360, kIc13Or14, 14, 0,    0,   0,      0x8000, kPkg7Or8,  7,  0x3000, true,  true,  nullptr},
  {29, "KVL3360AG",         F::k3360, kIc13Or14, 14, 0,    0,   0x1000, 0,      kPkg7Or8,  7,  0x3360, true,  true,  nullptr},
}};
// clang-format on

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // The lengths are compared first because this form of std::equal reads as many characters from b
  // as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts are needed because tolower is undefined for negative char values.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::span<const ProductModel> Products() {
  return kProducts;
}

// Numbers are 1-based as in the table: 27 reads slot 26, while 0, negatives and 30 give null.
const ProductModel* ProductByIndex(int index) {
  if (index < 1 || index > static_cast<int>(kProducts.size())) {
    return nullptr;
  }
  return &kProducts[static_cast<size_t>(index - 1)];
}

// Tries the text as a product number first and then as a name without regard to case. "26" finds
// the KVL3480EPU; "30" is a number too, so it ends in null without a name search.
const ProductModel* FindProduct(std::string_view name_or_number) {
  int number = 0;
  const char* end = name_or_number.data() + name_or_number.size();
  auto [ptr, ec] = std::from_chars(name_or_number.data(), end, number);
  // The whole text must be digits, with an optional minus sign. "3x" stops early and one too large
  // for int reports an error, so both go on to the name search.
  if (!name_or_number.empty() && ec == std::errc() && ptr == end) {
    return ProductByIndex(number);
  }
  for (const ProductModel& product : kProducts) {
    // Only the table's name has its spaces removed, so the caller must give the compact form:
    // "kvl3330vbseries" finds product 8.
    if (SameIgnoringCase(CompactName(product), name_or_number)) {
      return &product;
    }
  }
  return nullptr;
}

// Removes each space, which makes the name one word: "KVL3380vA series" becomes "KVL3380vAseries",
// still distinct from the plain "KVL3380vA".
std::string CompactName(const ProductModel& product) {
  std::string name = product.name;
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  return name;
}

// Searches by code because the rows start at code 3, so a code is not a position. Codes outside 3
// to 14 give null.
const IcModel* FindIc(int ic_code) {
  for (const IcModel& ic : kIcModels) {
    if (ic.ic_code == ic_code) {
      return &ic;
    }
  }
  return nullptr;
}

bool HasIcCode(const ProductModel& product, int ic_code) {
  // The range test has to come before Bit, which must not shift by an arbitrary number. For the
  // mask 0x6000, codes 13 and 14 pass and 12 does not.
  return ic_code >= 0 && ic_code < 16 && (product.ic_codes & Bit(ic_code)) != 0;
}

bool HasPackaging(const ProductModel& product, int packaging) {
  return packaging >= 0 && packaging < 16 && (product.packagings & Bit(packaging)) != 0;
}

// Gives the register bits that stand for a packaging under a revision's rule. Zero is a valid
// answer, so callers must test whether there is a value and not whether it is nonzero; an empty
// result means the rule cannot express that packaging.
std::optional<uint16_t> PackagingBits(PackagingRule rule, int packaging) {
  switch (rule) {
    case PackagingRule::kNone:
      return packaging == 0 ? std::optional<uint16_t>(0) : std::nullopt;
    case PackagingRule::kDc00Bit3As1:
      // Bit 3 set means packaging 1 and clear means 4. The next rule uses the same bit for 5 and
      // 4, so the bits cannot be read without knowing the rule.
      return packaging == 1 ? 0x08 : packaging == 4 ? std::optional<uint16_t>(0) : std::nullopt;
    case PackagingRule::kDc00Bit3As5:
      return packaging == 5 ? 0x08 : packaging == 4 ? std::optional<uint16_t>(0) : std::nullopt;
    case PackagingRule::kDc00Bits765:
      // One bit for each of three packagings, and packaging 5 is the case with none of them set.
      switch (packaging) {
        case 4:
          return 0x80;
        case 3:
          return 0x40;
        case 2:
          return 0x20;
        case 5:
          return 0x00;
        default:
          return std::nullopt;
      }
    case PackagingRule::kDc48Field:
      // The field starts at bit 1: packaging 7 stores 2, giving 0x04, and packaging 8 stores 3,
      // giving 0x06.
      return packaging == 7   ? 2 << 1
             : packaging == 8 ? std::optional<uint16_t>(3 << 1)
                              : std::nullopt;
  }
  return std::nullopt;
}

// Depends on the family alone, so products of one family share a text. The strings are literals
// and are not to be freed; a value outside the enumeration gets the general text at the end.
const char* FamilyDescription(Family family) {
  switch (family) {
    case Family::k3320:
      return "Korvane USB 10/100 LAN";
    case Family::k3330:
      return "Korvane USB 10/100/1000 LAN";
    case Family::k3480:
      return "Korvane USB GbE DASH LAN";
    case Family::k3360:
      return "Korvane USB 10/100/1G/2.5G LAN";
  }
  return "Korvane USB LAN";
}

}  // namespace kvsim
