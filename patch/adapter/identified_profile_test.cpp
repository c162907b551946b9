// From identification to the job's profile: what the emulated chips report must lead to the
// profile and the file names of the right chip.
#include <gtest/gtest.h>

#include <string>

#include "diaglib/sim/emulator.h"
#include "patch/adapter/chip_profile.h"
#include "patch/base/command_codes.h"
#include "tests/support/station_run.h"

namespace KV_UNITY_ID {

// Return code of one profile setup together with the console text it printed, so that a failing
// assertion can show both.
struct ProfileSetup {
  uint32_t result;
  std::string console;
};

// Works on adapter 0, so the run's Search must have succeeded first. The command follows the
// target: flash is set up under CMD_FLASH_INFO, any other target under CMD_WRITE.
ProfileSetup SetUpFirstAdapter(StationRun& run, uint32_t target) {
  run.context()->Command = target == PG_TARGET_FLASH ? CMD_FLASH_INFO : CMD_WRITE;
  run.context()->PgTarget = target;
  // Capturing starts just before the setup, so the text holds only what the setup prints. The
  // return value is built from it before the capture is destroyed.
  StdoutCapture console;
  const uint32_t result = SetupChipProfile(run.context(), &run.adapter(0));
  return {result, console.Text()};
}

// The file name prefix follows the target (EF, EE or FH), but the rest need not repeat the chip's
// own name: KVL3330AD on EEPROM gives EE3330vB.cfg, while the chip line still says KVL3330AD.
TEST(IdentifiedProfile, FileNamesAndChipLinePerChip) {
  struct Case {
    const char* spec;
    uint32_t target;
    const char* cfgFile;  // null: none
    const char* binFile;
    const char* chipLine;
  };
  const Case cases[] = {
      {"chip=KVL3310B", PG_TARGET_EFUSE, "EF3310B.cfg", "EF3310B.bin", "This is KVL3310B\n"},
      {"chip=KVL3320BPU", PG_TARGET_EFUSE, "EF3320BPU.cfg", "EF3320BPU.bin",
       "This is KVL3320BPU\n"},
      {"chip=KVL3320BNM", PG_TARGET_EEPROM, "EE3320B.cfg", "EE3320B.bin", "This is KVL3320BNM\n"},
      {"chip=KVL3330vA,ic=6", PG_TARGET_EFUSE, "EF3330vA.cfg", "EF3330vA.bin",
       "This is KVL3330vA\n"},
      {"chip=KVL3340vA", PG_TARGET_EFUSE, "EF3340vA.cfg", "EF3340vA.bin", "This is KVL3340vA\n"},
      {"chip=KVL3330AD", PG_TARGET_EEPROM, "EE3330vB.cfg", "EE3330vB.bin", "This is KVL3330AD\n"},
      {"chip=KVL3340vB", PG_TARGET_EFUSE, "EF3340vB.cfg", "EF3340vB.bin", "This is KVL3340vB\n"},
      {"chip=KVL3330AMvB", PG_TARGET_EFUSE, "EF3330vC.cfg", "EF3330vC.bin",
       "This is KVL3330AMvB\n"},
      {"chip=KVL3330BvA", PG_TARGET_EFUSE, "EF3330BvA.cfg", "EF3330BvA.bin",
       "This is KVL3330BvA\n"},
      {"chip=KVL3380AHvA", PG_TARGET_EFUSE, "EF3380vA.cfg", "EF3380vA.bin",
       "This is KVL3380AHvA\n"},
      {"chip=KVL3340BvB", PG_TARGET_EFUSE, "EF3340BvB.cfg", "EF3340BvB.bin",
       "This is KVL3340BvB\n"},
      {"chip=KVL3330BND", PG_TARGET_EFUSE, "EF3330BvB.cfg", "EF3330BvB.bin",
       "This is KVL3330BND\n"},
      {"chip=KVL3480EPU", PG_TARGET_FLASH, "FH3480EPU.cfg", "FH3480EPU.bin",
       "This is KVL3480EPU\n"},
      {"chip=KVL3360AG", PG_TARGET_EFUSE, "EF3360AG.cfg", "EF3360AG.bin", "This is KVL3360AG\n"},
      {"chip=KVL3360", PG_TARGET_FLASH, nullptr, "FH3360.bin", "This is KVL3360\n"},
  };
  for (const Case& c : cases) {
    // A new station for each row keeps one chip's context from reaching the next.
    StationRun run({c.spec});
    ASSERT_EQ(run.Search(), 0u) << c.spec;
    const ProfileSetup setup = SetUpFirstAdapter(run, c.target);
    ASSERT_EQ(setup.result, 0u) << c.spec << "\n" << setup.console;
    const IoRequest& context = *run.context();
    // A std::string must not be built from a null pointer, and the KVL3360 flash row expects no
    // configuration file, so null becomes "(none)" on both sides.
    EXPECT_EQ(std::string(context.CfgFileName != nullptr ? context.CfgFileName : "(none)"),
              c.cfgFile != nullptr ? c.cfgFile : "(none)")
        << c.spec;
    EXPECT_STREQ(context.BinFileName, c.binFile) << c.spec;
    EXPECT_NE(setup.console.find(c.chipLine), std::string::npos) << c.spec << setup.console;
  }
}

// The profile takes its identity from the identified adapter, for every product.
TEST(IdentifiedProfile, IdentityOfEveryProduct) {
  // Walks the emulator's own product table, so a product added there is tested without a new row
  // here.
  for (const kvsim::ProductModel& product : kvsim::Products()) {
    const std::string spec = "chip=" + kvsim::CompactName(product);
    // ProductBrandRule accepts product 28 only under the partner brand and the others only without
    // it, so the flag has to follow the index.
    const bool partner = product.index == 28;
    StationRun run({spec}, partner);
    ASSERT_EQ(run.Search(), 0u) << spec;
    const bool dash = product.family == kvsim::Family::k3480;
    const ProfileSetup setup = SetUpFirstAdapter(run, dash ? PG_TARGET_FLASH : PG_TARGET_EFUSE);
    ASSERT_EQ(setup.result, 0u) << spec << "\n" << setup.console;
    const IoRequest& context = *run.context();
    EXPECT_EQ(context.ProductIndex, product.index) << spec;
    EXPECT_EQ(context.IcCode, product.default_ic) << spec;
    // Compared as numbers: the emulator's family values must stay equal to the FamilyBits of the
    // profile.
    EXPECT_EQ(context.FamilyBits, static_cast<uint32_t>(product.family)) << spec;
    EXPECT_EQ(context.ChipPackagingVer, product.default_packaging) << spec;
    // What the profile expects of the chip's USB identity matches the chip.
    if (!dash) {
      EXPECT_EQ(context.DefaultPid, product.pid) << spec;
    }
  }
}

// /sptool works on the early gigabit chips only.
TEST(IdentifiedProfile, SptoolRefusesOtherChips) {
  struct Case {
    const char* spec;
    uint32_t result;
  };
  // The limit runs inside the 3330 family: vA and vC pass, while BvA is refused with 19 like the
  // chips of other families.
  const Case cases[] = {{"chip=KVL3330vA", 0},
                        {"chip=KVL3330vC", 0},
                        {"chip=KVL3330BvA", 19},
                        {"chip=KVL3360", 19},
                        {"chip=KVL3320B", 19}};
  for (const Case& c : cases) {
    StationRun run({c.spec});
    ASSERT_EQ(run.Search(), 0u) << c.spec;
    // Set after the search and before the setup, because the setup is the step whose result is
    // checked.
    run.context()->Flags.Sptool = 1;
    EXPECT_EQ(SetUpFirstAdapter(run, PG_TARGET_EFUSE).result, c.result) << c.spec;
  }
}

}  // namespace KV_UNITY_ID
