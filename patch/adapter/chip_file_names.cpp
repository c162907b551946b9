/*
 * Chooses the file names and the chip line for the identified chip and stores pointers to them in
 * the context. SetChipFileNames clears the old names, finds the chip's row in kChipNameRows by
 * family, IC code and product, and takes the medium from PgTarget. Stem and medium then select a
 * set of names from kFileNames, which is built at compile time. The pointers lead into constant
 * tables, so they stay valid for the whole run and nobody has to free them. Family, IC code,
 * product and PgTarget must be set before the call.
 */
#include "patch/adapter/chip_file_names.h"

#include <array>
#include <string_view>

#include "patch/base/command_codes.h"
#include "patch/base/debug_levels.h"
#include "patch/base/print.h"

namespace {

// Indexed by ChipStem, so the texts have to stay in the order of that enum. A text in the wrong
// place would give a chip the file names of another.
constexpr std::string_view kStemTexts[STEM_COUNT] = {
    "3310B",   "3320BPU", "3320B",   "3330vA",  "3340vA",  "3330vB", "3340vB", "3330vC",
    "3330BvA", "3380vA",  "3340BvB", "3330BvB", "3480EPU", "J2500U", "3360AG", "3360",
};

// The first fitting row wins, so within a family the narrow rows must stand above those with
// kAnyCode. In FAMILY_3320, IC code 5 with product 5 gives "KVL3310B", and IC code 5 with product
// 6 stops at the "Series" row. IC code 4 with product 6 passes both and reaches KVL3320BPU.
constexpr ChipNameRow kChipNameRows[] = {
    {FAMILY_3320, Codes({5}), Codes({5}), STEM_3310B, "This is KVL3310B\n", false},
    {FAMILY_3320, Codes({5}), kAnyCode, STEM_3310B, "This is KVL3310B Series\n", false},
    {FAMILY_3320, kAnyCode, Codes({6}), STEM_3320BPU, "This is KVL3320BPU\n", false},
    {FAMILY_3320, kAnyCode, Codes({3}), STEM_3320B, "This is KVL3320BM\n", false},
    {FAMILY_3320, kAnyCode, Codes({2}), STEM_3320B, "This is KVL3320BN\n", false},
    {FAMILY_3320, kAnyCode, Codes({4}), STEM_3320B, "This is KVL3320BNM\n", false},
    {FAMILY_3320, kAnyCode, kAnyCode, STEM_3320B, "This is KVL3320B\n", false},
    {FAMILY_3330, Codes({6, 7}), kAnyCode, STEM_3330vA, "This is KVL3330vA\n", false},
    {FAMILY_3330, Codes({8}), Codes({10}), STEM_3340vA, "This is KVL3340vA\n", false},
    {FAMILY_3330, Codes({8}), Codes({9}), STEM_3330vB, "This is KVL3330AM\n", false},
    {FAMILY_3330, Codes({8}), Codes({11}), STEM_3330vB, "This is KVL3330AD\n", false},
    {FAMILY_3330, Codes({8}), kAnyCode, STEM_3330vB, "This is KVL3330vB series\n", false},
    {FAMILY_3330, Codes({9}), Codes({13}), STEM_3340vB, "This is KVL3340vB\n", false},
    {FAMILY_3330, Codes({9}), Codes({15}), STEM_3330vC, "This is KVL3330ADvB\n", false},
    {FAMILY_3330, Codes({9}), Codes({14}), STEM_3330vC, "This is KVL3330AMvB\n", false},
    {FAMILY_3330, Codes({9}), Codes({12}), STEM_3330vC, "This is KVL3330vC\n", false},
    {FAMILY_3330, Codes({9}), kAnyCode, STEM_3330vC, "This is KVL3330vC series\n", false},
    {FAMILY_3330, Codes({10}), kAnyCode, STEM_3330BvA, "This is KVL3330BvA\n", false},
    {FAMILY_3330, Codes({11}), Codes({23}), STEM_3380vA, "This is KVL3380AHvA\n", false},
    {FAMILY_3330, Codes({11}), Codes({22}), STEM_3380vA, "This is KVL3380vA\n", false},
    {FAMILY_3330, Codes({11}), Codes({24}), STEM_3380vA, "This is KVL3380vA series\n", false},
    {FAMILY_3330, Codes({11}), Codes({25}), STEM_3340BvB, "This is KVL3340BvB\n", false},
    {FAMILY_3330, Codes({11}), Codes({18}), STEM_3330BvB, "This is KVL3330BM\n", false},
    {FAMILY_3330, Codes({11}), Codes({19}), STEM_3330BvB, "This is KVL3330BDvA\n", false},
    {FAMILY_3330, Codes({11}), Codes({20}), STEM_3330BvB, "This is KVL3330BHvA\n", false},
    {FAMILY_3330, Codes({11}), Codes({21}), STEM_3330BvB, "This is KVL3330BND\n", false},
    {FAMILY_3330, Codes({11}), kAnyCode, STEM_3330BvB, "This is KVL3330BvB\n", false},
    // The DASH chip keeps its configuration items in flash, so flash work uses its CFG.
    {FAMILY_3480, Codes({12}), kAnyCode, STEM_3480EPU, "This is KVL3480EPU\n", true},
    {FAMILY_3360, kAnyCode, Codes({28}), STEM_J2500U, "This is J2500U\n", false},
    {FAMILY_3360, kAnyCode, Codes({29}), STEM_3360AG, "This is KVL3360AG\n", false},
    {FAMILY_3360, kAnyCode, kAnyCode, STEM_3360, "This is KVL3360\n", false},
};

// MEDIUM_NONE comes after MEDIUM_COUNT on purpose: the tables below have no entry for it, so it
// must be ruled out before a medium is used as an index.
enum Medium : uint8_t { MEDIUM_EFUSE, MEDIUM_EEPROM, MEDIUM_FLASH, MEDIUM_COUNT, MEDIUM_NONE };
enum NameKind : uint8_t { NAME_CFG, NAME_BAK, NAME_MAP, NAME_TXT, NAME_BIN, NAME_COUNT };

constexpr std::string_view kMediumPrefixes[MEDIUM_COUNT] = {"EF", "EE", "FH"};
constexpr std::string_view kExtensions[NAME_COUNT] = {".cfg", ".bak", ".map", ".txt", ".bin"};
constexpr const char* kNodeIdCfgNames[MEDIUM_COUNT] = {"EFNodeID.cfg", "EENodeID.cfg",
                                                       "FHNodeID.cfg"};
constexpr const char* kNodeIdBakNames[MEDIUM_COUNT] = {"EFNodeID.bak", "EENodeID.bak",
                                                       "FHNodeID.bak"};

// Room for the longest name ("EF3320BPU.cfg") and its terminating zero.
using NameText = std::array<char, 16>;
using MediumNames = std::array<NameText, NAME_COUNT>;

// Puts the three parts one after another, for example "EE", "3360AG" and ".cfg" to "EE3360AG.cfg".
constexpr NameText JoinName(std::string_view prefix, std::string_view stem,
                            std::string_view extension) {
  NameText text{};
  size_t at = 0;
  for (std::string_view part : {prefix, stem, extension}) {
    for (char c : part) {
      text.at(at++) = c;  // a name too long for NameText stops the build
    }
  }
  // Writing the zero through at() holds a name to 15 characters: one of 16 would put it at index
  // 16 and fail the build as well.
  text.at(at) = '\0';
  return text;
}

// Combines each of the 16 stems with 3 media and 5 kinds, 240 names in all. The indexes are stem,
// medium and kind in that order, the same as SetMediumNames uses.
constexpr auto BuildFileNames() {
  std::array<std::array<MediumNames, MEDIUM_COUNT>, STEM_COUNT> names{};
  for (size_t stem = 0; stem < STEM_COUNT; ++stem) {
    for (size_t medium = 0; medium < MEDIUM_COUNT; ++medium) {
      for (size_t kind = 0; kind < NAME_COUNT; ++kind) {
        names[stem][medium][kind] =
            JoinName(kMediumPrefixes[medium], kStemTexts[stem], kExtensions[kind]);
      }
    }
  }
  return names;
}

// Every file name the profile can point to, built once at compile time.
constexpr auto kFileNames = BuildFileNames();

// The eFuse target wins over the EEPROM; the flash names apply to a flash-only run.
Medium MediumOf(uint32_t pgTarget) {
  if ((pgTarget & PG_TARGET_EFUSE) != 0) {
    return MEDIUM_EFUSE;
  }
  if ((pgTarget & PG_TARGET_EEPROM) != 0) {
    return MEDIUM_EEPROM;
  }
  if ((pgTarget & PG_TARGET_FLASH) != 0) {
    return MEDIUM_FLASH;
  }
  return MEDIUM_NONE;
}

// Both values are bit sets and one shared bit is enough. A chip of no known family has no bits set
// and therefore fits no row.
bool FamilyMatches(uint32_t rowFamilies, uint32_t familyBits) {
  return (rowFamilies & familyBits) != 0;
}

void SetMediumNames(IoRequest& context, const ChipNameRow& row, Medium medium) {
  const MediumNames& names = kFileNames[row.stem][medium];
  context.BinFileName = names[NAME_BIN].data();
  // On flash most chips get just the bin name; the other four pointers stay null, as
  // SetChipFileNames cleared them beforehand.
  if (medium == MEDIUM_FLASH && !row.allFlashNames) {
    return;
  }
  context.CfgFileName = names[NAME_CFG].data();
  context.BakFileName = names[NAME_BAK].data();
  context.MapFileName = names[NAME_MAP].data();
  context.TxtFileName = names[NAME_TXT].data();
}

}  // namespace

std::span<const ChipNameRow> ChipNameRows() {
  return kChipNameRows;
}

// Family, IC code and product must all fit. The row belongs to the constant table, so the caller
// may keep the pointer.
const ChipNameRow* FindChipNameRow(const IoRequest& context) {
  for (const ChipNameRow& row : kChipNameRows) {
    if (FamilyMatches(row.families, context.FamilyBits) && row.icCodes.Has(context.IcCode) &&
        row.products.Has(context.ProductIndex)) {
      return &row;
    }
  }
  return nullptr;
}

void ClearChipFileNames(IoRequest& context) {
  context.CfgFileName = nullptr;
  context.BakFileName = nullptr;
  context.MapFileName = nullptr;
  context.TxtFileName = nullptr;
  context.BinFileName = nullptr;
  context.NodeIdCfgFileName = nullptr;
  context.NodeIdBakFileName = nullptr;
}

const char* ChipStemText(ChipStem stem) {
  // The stem texts are whole string literals, so data() ends in a zero and can be used as a C
  // string. STEM_COUNT and anything above it give an empty text.
  return stem < STEM_COUNT ? kStemTexts[stem].data() : "";
}

void SetChipFileNames(IoRequest* context) {
  // Cleared first because the steps below set only what applies; names from an earlier chip or
  // medium would otherwise remain.
  ClearChipFileNames(*context);
  const ChipNameRow* row = FindChipNameRow(*context);
  const Medium medium = MediumOf(context->PgTarget);
  if (row != nullptr && medium != MEDIUM_NONE) {
    SetMediumNames(*context, *row, medium);
  }
  // The chip line does not depend on the medium, so a command without a target still names the
  // chip.
  if (row != nullptr) {
    Report(context, DBG_ALWAYS, 0, "%s", row->chipLine);
  }
  // The node-ID names depend on the medium alone and are set even for a chip that has no row.
  if (medium != MEDIUM_NONE) {
    context->NodeIdCfgFileName = kNodeIdCfgNames[medium];
    context->NodeIdBakFileName = kNodeIdBakNames[medium];
  }
  // CfgFileName can be null here, as for a KVL3360AG on flash, and then there is nothing to show.
  if (context->Flags.ShowCfgName != 0 && context->CfgFileName != nullptr) {
    Report(context, DBG_ALWAYS, 0, "Configuration File Name : %s \n", context->CfgFileName);
  }
}
