/*
 * Finds what to expect of the installed driver: the catalog name and two dates for a Windows
 * version, chip family, bitness and partner flag. LookUpDriverExpectation picks one of two
 * constant tables by pass; the unified one is searched by version, the other by version and family
 * group. Both searches take the first row that fits and let PickName choose among its names. A
 * miss returns false and leaves the output as it was, so a caller must check the result first.
 */
#include "patch/host/driver_catalogs.h"

#include "patch/base/io_request.h"

namespace {

using platform::InfDate;

// Dates as the packages write them: month/day/year.
constexpr InfDate Mdy(uint32_t month, uint32_t day, uint32_t year) {
  // InfDate starts with the year, so Mdy(4, 27, 2015) becomes {2015, 4, 27}.
  return InfDate{year, month, day};
}

// A partner name of nullptr: partners use the vendor's catalog.
struct CatalogNames {
  const char* x64;
  const char* x86;
  const char* partnerX64;
  const char* partnerX86;
};

enum class FamilyGroup : uint8_t {
  kFast = 1,     // 10/100
  kGigabit = 2,  // gigabit and 2.5G
};

struct UnifiedRow {
  // Both ends belong to the range: {2, 3} covers versions 2 and 3.
  uint32_t firstOs;
  uint32_t lastOs;
  CatalogNames names;
};

struct PerFamilyRow {
  uint32_t firstOs;
  uint32_t lastOs;
  FamilyGroup group;
  InfDate oldest;
  InfDate pgMode;
  CatalogNames names;
};

// The unified rows carry no dates; LookUpUnified hands out this pair for each of them.
constexpr InfDate kUnifiedOldest = Mdy(4, 27, 2015);
constexpr InfDate kUnifiedPgMode = Mdy(4, 27, 2015);

// The ranges must not overlap, or the later row would never be reached. Versions below 2 and above
// 7 have no row, so their lookup fails.
constexpr UnifiedRow kUnifiedPackages[] = {
    {2, 3, {"kvuxp.cat", "kvuxp.cat", nullptr, nullptr}},
    {4, 4, {"kvux64lh.cat", "kvux86lh.cat", nullptr, nullptr}},
    {5, 5, {"kvux64w7.cat", "kvux86w7.cat", nullptr, nullptr}},
    {6, 6, {"kvux64w8.cat", "kvux86w8.cat", "msux64w8.cat", "msux86w8.cat"}},
    {7, 7, {"kvux64w10.cat", "kvux86w10.cat", "msux64w10.cat", "msux86w10.cat"}},
};

constexpr FamilyGroup kFast = FamilyGroup::kFast;
constexpr FamilyGroup kGiga = FamilyGroup::kGigabit;

// One row per Windows version and family group, as the packages were released.
// clang-format off
constexpr PerFamilyRow kPerFamilyPackages[] = {
    {2, 3, kFast, Mdy(3, 5, 2013),  Mdy(6, 11, 2013), {"netukvle.cat",   "netukvle.cat",   nullptr,          nullptr}},
    {2, 3, kGiga, Mdy(3, 25, 2013), Mdy(3, 25, 2013), {"netu30kvle.cat", "netu30kvle.cat", nullptr,          nullptr}},
    {4, 4, kFast, Mdy(2, 27, 2013), Mdy(6, 17, 2013), {"kvulh64.cat",    "kvulh86.cat",    nullptr,          nullptr}},
    {4, 4, kGiga, Mdy(1, 7, 2013),  Mdy(6, 20, 2013), {"kvu30lh64.cat",  "kvu30lh86.cat",  nullptr,          nullptr}},
    {5, 5, kFast, Mdy(2, 27, 2013), Mdy(6, 17, 2013), {"kvu64w7.cat",    "kvu86w7.cat",    nullptr,          nullptr}},
    {5, 5, kGiga, Mdy(1, 7, 2013),  Mdy(5, 3, 2013),  {"kvu30x64w7.cat", "kvu30x86w7.cat", nullptr,          nullptr}},
    {6, 6, kFast, Mdy(2, 27, 2013), Mdy(6, 17, 2013), {"kvu64w8.cat",    "kvu86w8.cat",    "msu64w8.cat",    "msu86w8.cat"}},
    {6, 6, kGiga, Mdy(1, 7, 2013),  Mdy(4, 16, 2013), {"kvu30x64w8.cat", "kvu30x86w8.cat", "msu30x64w8.cat", "msu30x86w8.cat"}},
    // The 10/100 package for Windows 10 kept its Windows 8 catalog name.
    {7, 7, kFast, Mdy(2, 27, 2013), Mdy(6, 17, 2013), {"kvu64w8.cat",    "kvu86w8.cat",    "msu64w10.cat",   "msu86w10.cat"}},
    {7, 7, kGiga, Mdy(1, 7, 2013),  Mdy(4, 16, 2013), {"kvu30x64w8.cat", "kvu30x86w8.cat", "msu30x64w10.cat", "msu30x86w10.cat"}},
};
// clang-format on

const char* PickName(const CatalogNames& names, bool windows64, bool partner) {
  // A partner on 64-bit version 7 gets msux64w10.cat from the unified table. On version 5 the row
  // has no partner name, so the same request gives kvux64w7.cat.
  const char* own = windows64 ? names.x64 : names.x86;
  const char* partners = windows64 ? names.partnerX64 : names.partnerX86;
  return partner && partners != nullptr ? partners : own;
}

// Sets the group just when it returns true. A family not listed, such as FAMILY_3480, has no group
// and so no per-family package.
bool FamilyGroupOf(int32_t family, FamilyGroup& group) {
  switch (family) {
    case FAMILY_3320:
      group = FamilyGroup::kFast;
      return true;
    case FAMILY_3330:
    case FAMILY_3360:
      group = FamilyGroup::kGigabit;
      return true;
    default:
      return false;
  }
}

bool LookUpUnified(uint32_t os, bool windows64, bool partner, DriverExpectation& out) {
  for (const UnifiedRow& row : kUnifiedPackages) {
    if (os >= row.firstOs && os <= row.lastOs) {
      out = {PickName(row.names, windows64, partner), kUnifiedOldest, kUnifiedPgMode};
      return true;
    }
  }
  return false;
}

// The family is settled first, so one without a group fails even for a listed version. For version
// 7, FAMILY_3360 and 64 bits the gigabit row gives kvu30x64w8.cat with the dates 1/7/2013 and
// 4/16/2013.
bool LookUpPerFamily(uint32_t os, int32_t family, bool windows64, bool partner,
                     DriverExpectation& out) {
  FamilyGroup group;
  if (!FamilyGroupOf(family, group)) {
    return false;
  }
  for (const PerFamilyRow& row : kPerFamilyPackages) {
    if (os >= row.firstOs && os <= row.lastOs && row.group == group) {
      out = {PickName(row.names, windows64, partner), row.oldest, row.pgMode};
      return true;
    }
  }
  return false;
}

}  // namespace

// The unified pass does not look at the family, so it can succeed for one that the per-family pass
// turns down.
bool LookUpDriverExpectation(DriverPass pass, uint32_t osVersion, int32_t family, bool windows64,
                             bool partner, DriverExpectation& out) {
  return pass == DriverPass::kUnified ? LookUpUnified(osVersion, windows64, partner, out)
                                      : LookUpPerFamily(osVersion, family, windows64, partner, out);
}
