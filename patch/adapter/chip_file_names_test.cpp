/*
 * Checks the file names and the chip line for chosen chips and targets, then the name table as a
 * whole. The fixture tests set PgTarget and flags in the context, run Setup for a chip and compare
 * the name pointers and the printed text. The table tests need no fixture: they go through the
 * product models and the stems and look for rows that serve them.
 */
#include "patch/adapter/chip_file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "patch/base/command_codes.h"
#include "patch/base/debug_levels.h"
#include "tests/support/profile_test_support.h"

namespace KV_UNITY_ID {

// Makes a null name comparable: a std::string must not be built from a null pointer, and a failed
// check then shows "(none)".
std::string Name(const char* name) {
  return name == nullptr ? "(none)" : name;
}

class ChipFileNamesTest : public ProfileTest {};

// Covers the choices that decide the names: the eFuse before the EEPROM when both bits are set,
// only the bin file on flash except for KVL3480EPU, and no names without a target. The last two
// rows have chips that fit no table row, once by IC code and once by family; they still get the
// node-ID names of their medium.
TEST_F(ChipFileNamesTest, NamesPerChipAndTarget) {
  struct Case {
    const char* name;
    int32_t family, icCode, product;
    uint32_t target;
    const char* cfg;
    const char* bak;
    const char* map;
    const char* txt;
    const char* bin;
    const char* nodeIdCfg;
    const char* nodeIdBak;
    const char* chipLine;
  };
  const Case cases[] = {
      {"KVL3320BPU on eFuse", FAMILY_3320, 4, 6, PG_TARGET_EFUSE, "EF3320BPU.cfg", "EF3320BPU.bak",
       "EF3320BPU.map", "EF3320BPU.txt", "EF3320BPU.bin", "EFNodeID.cfg", "EFNodeID.bak",
       "This is KVL3320BPU\n"},
      {"KVL3310B on EEPROM", FAMILY_3320, 5, 5, PG_TARGET_EEPROM, "EE3310B.cfg", "EE3310B.bak",
       "EE3310B.map", "EE3310B.txt", "EE3310B.bin", "EENodeID.cfg", "EENodeID.bak",
       "This is KVL3310B\n"},
      {"KVL3330vA on flash: only the bin file", FAMILY_3330, 7, 7, PG_TARGET_FLASH, nullptr,
       nullptr, nullptr, nullptr, "FH3330vA.bin", "FHNodeID.cfg", "FHNodeID.bak",
       "This is KVL3330vA\n"},
      {"KVL3480EPU on flash: all five", FAMILY_3480, 12, 26, PG_TARGET_FLASH, "FH3480EPU.cfg",
       "FH3480EPU.bak", "FH3480EPU.map", "FH3480EPU.txt", "FH3480EPU.bin", "FHNodeID.cfg",
       "FHNodeID.bak", "This is KVL3480EPU\n"},
      {"eFuse and EEPROM both given: eFuse names", FAMILY_3360, 13, 28,
       PG_TARGET_EFUSE | PG_TARGET_EEPROM, "EFJ2500U.cfg", "EFJ2500U.bak", "EFJ2500U.map",
       "EFJ2500U.txt", "EFJ2500U.bin", "EFNodeID.cfg", "EFNodeID.bak", "This is J2500U\n"},
      {"no target (register command): chip line only", FAMILY_3330, 11, 24, 0, nullptr, nullptr,
       nullptr, nullptr, nullptr, nullptr, nullptr, "This is KVL3380vA series\n"},
      {"DASH family, other IC code: nothing but node IDs", FAMILY_3480, 13, 0, PG_TARGET_FLASH,
       nullptr, nullptr, nullptr, nullptr, nullptr, "FHNodeID.cfg", "FHNodeID.bak", ""},
      {"no known family: nothing but node IDs", 0, 3, 1, PG_TARGET_EEPROM, nullptr, nullptr,
       nullptr, nullptr, nullptr, "EENodeID.cfg", "EENodeID.bak", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The target has to be in place before Setup, as the names are chosen from it there.
    Context().PgTarget = c.target;
    ASSERT_EQ(Setup(Chip(c.family, c.icCode, c.product, 4)), 0u);
    const IoRequest& context = Context();
    EXPECT_EQ(Name(context.CfgFileName), Name(c.cfg));
    EXPECT_EQ(Name(context.BakFileName), Name(c.bak));
    EXPECT_EQ(Name(context.MapFileName), Name(c.map));
    EXPECT_EQ(Name(context.TxtFileName), Name(c.txt));
    EXPECT_EQ(Name(context.BinFileName), Name(c.bin));
    EXPECT_EQ(Name(context.NodeIdCfgFileName), Name(c.nodeIdCfg));
    EXPECT_EQ(Name(context.NodeIdBakFileName), Name(c.nodeIdBak));
    // The whole console text is compared, so an empty chip line means that nothing may be printed.
    EXPECT_EQ(Console(), c.chipLine);
  }
}

// The line is reported with DBG_ALWAYS, so it has to come through although the message level is
// set to DBG_NOTICE alone.
TEST_F(ChipFileNamesTest, ChipLineIsShownUnderTheQuietMaskAndLogged) {
  Context().DbgMsgLevel = DBG_NOTICE;
  Context().PgTarget = PG_TARGET_EFUSE;
  ASSERT_EQ(Setup(Chip(FAMILY_3330, 9, 14, 4)), 0u);
  EXPECT_EQ(Console(), "This is KVL3330AMvB\n");
  EXPECT_EQ(Log(), "This is KVL3330AMvB\n");
}

// Both rows use the same chip. On flash it has only a bin name, so CfgFileName is null and the
// second line is left out even though ShowCfgName is set.
TEST_F(ChipFileNamesTest, CfgnameShowsTheCfgFileWhenThereIsOne) {
  struct Case {
    uint32_t target;
    const char* output;
  };
  const Case cases[] = {
      {PG_TARGET_EEPROM, "This is KVL3360AG\nConfiguration File Name : EE3360AG.cfg \n"},
      {PG_TARGET_FLASH, "This is KVL3360AG\n"},
  };
  for (const Case& c : cases) {
    Context().PgTarget = c.target;
    Context().Flags.ShowCfgName = 1;
    ASSERT_EQ(Setup(Chip(FAMILY_3360, 14, 29, 7)), 0u);
    EXPECT_EQ(Console(), c.output) << c.target;
  }
}

// Every product model, with every IC code it comes with, has a row whose chip line names
// it and whose names are built from a stem.
TEST(ChipNameTable, EveryProductModelHasItsChipLineAndNames) {
  auto context = CreateIoRequest(nullptr);
  for (const ProductModel& model : kProductModels) {
    for (int32_t icCode : model.icCodes) {
      SCOPED_TRACE(std::string(model.name) + " IC " + std::to_string(icCode));
      context->FamilyBits = static_cast<uint32_t>(model.family);
      context->IcCode = icCode;
      context->ProductIndex = model.product;
      const ChipNameRow* row = FindChipNameRow(*context);
      ASSERT_NE(row, nullptr);
      // The exact name also guards the order of the rows: if a broader row moved above the model's
      // own one, its "series" text would turn up here.
      EXPECT_EQ(std::string(row->chipLine), "This is " + std::string(model.name) + "\n");
      EXPECT_LT(row->stem, STEM_COUNT);
      EXPECT_STRNE(ChipStemText(row->stem), "");
    }
  }
}

// The opposite direction to the test above: a stem that no row refers to would have its names
// built without any chip ever getting them.
TEST(ChipNameTable, EveryStemServesSomeChip) {
  for (int stem = 0; stem < STEM_COUNT; ++stem) {
    bool used = false;
    for (const ChipNameRow& row : ChipNameRows()) {
      used = used || row.stem == stem;
    }
    EXPECT_TRUE(used) << ChipStemText(static_cast<ChipStem>(stem));
  }
}

}  // namespace KV_UNITY_ID
